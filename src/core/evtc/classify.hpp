// What one combat event is, each rule decided here once and named: a damage event and what it
// counts for, a hit and how it landed, crowd control, a cast start or end, a removal of a buff's
// stacks. Passes ask these instead of reading the raw codes again.
#pragma once
#include <bit>
#include <cstdint>

#include "evtc/event.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::evtc {

// ---- damage ----

// An event with is_statechange, is_activation and is_buff_remove all 0 (one test for the three).
inline bool is_damage_event(const CombatEvent& e) {
  return (e.is_statechange | e.is_activation | e.is_buff_remove) == 0;
}

// The amount of a damage event: buff_damage for buff events, else value; negatives count as 0.
inline std::uint64_t damage_amount(const CombatEvent& e) {
  const std::int32_t v = e.buff == 1 ? e.buff_damage : e.value;
  return v > 0 ? std::uint64_t(v) : 0;
}

// A damage event that is neither breakbar nor crowd control: one whose amount damage totals count.
inline bool is_counted_kind(const CombatEvent& e) {
  // Bitwise: scans over events of every kind ask without a branch per field.
  return is_damage_event(e) & (e.result != kinds::kResultBreakbar) & (e.result != kinds::kResultCrowdControl);
}

// What an event adds to damage totals: the amount of a counted kind, 0 for every other event.
inline std::uint64_t counted_damage(const CombatEvent& e) { return is_counted_kind(e) ? damage_amount(e) : 0; }

// Every damage event but a buff application: a buff event with a duration in value, no buff
// damage and result 0 adds no damage, is neither a hit nor a failed hit in either encoding, and
// is no crowd control, breakbar or outcome.
inline bool is_countable_damage_event(const CombatEvent& e) {
  // Bitwise, not short-circuit: the driver's lists of a block's events are built without a
  // branch per event.
  const bool application =
      (e.buff == 1) & (e.value != 0) & (e.buff_damage <= 0) & (e.result == kinds::kResultNormal);
  return is_damage_event(e) & !application;
}

// Breakbar damage: a damage event with the breakbar result; its amount is `value`.
inline bool is_breakbar(const CombatEvent& e) { return is_damage_event(e) && e.result == kinds::kResultBreakbar; }

// Crowd control landed: the crowd-control result on a combat record. Classic logs count it only on
// direct events (buff 0); the new encoding lands it on buff events as well. is_activation and
// is_buff_remove are not looked at. Its duration is `value`.
inline bool is_crowd_control(const CombatEvent& e, bool new_encoding) {
  return e.is_statechange == 0 && e.result == kinds::kResultCrowdControl && (new_encoding || e.buff == 0);
}

// ---- downs and kills ----

// A strike that downed its target, or that killed it. Only damage events carry these outcomes:
// on a buff removal `result` counts the stacks removed, and a removal of nine stacks would read
// as a down.
inline bool is_downing_hit(const CombatEvent& e) { return is_damage_event(e) && e.result == kinds::kResultDowned; }
inline bool is_killing_blow(const CombatEvent& e) {
  return is_damage_event(e) && e.result == kinds::kResultKillingBlow;
}

// ---- hits ----

enum class HitOutcome : std::uint8_t { none, hit, blocked, evaded, interrupted, invulnerable, missed };
enum class HitKind : std::uint8_t { strike, condition, life_leech, other_power };

// How one damage event landed: the outcome, the kind of damage, its amount and the part of it
// that barrier absorbed, and for a connected hit its flags. Direct hits and buff damage read their
// codes differently, and buff damage reads them differently again in the new event encoding.
struct HitClass {
  HitOutcome outcome = HitOutcome::none;
  HitKind kind = HitKind::strike;  // meaningful only for HitOutcome::hit
  std::uint64_t amount = 0;
  std::uint64_t shield = 0;  // absorbed by barrier
  // Only for HitOutcome::hit:
  bool direct = false;        // a direct hit rather than buff damage
  bool critical = false;
  bool glancing = false;
  bool life_leech = false;     // life leech by its codes, even for a condition skill
  bool against_downed = false;
};

namespace detail {

using namespace kinds;

// is_offcycle on direct hits and new-encoding buff damage: the victim was downed.
inline constexpr std::uint8_t kOffcycleDowned = 1;
// is_offcycle on classic buff damage: life leech.
inline constexpr std::uint8_t kOffcycleLifeLeech = 3;
inline constexpr std::uint8_t kOffcycleLifeLeechAlt = 5;

inline HitClass hit(const CombatEvent& e, HitKind kind, std::uint64_t shield, bool against_downed) {
  HitClass c;
  c.outcome = HitOutcome::hit;
  c.life_leech = kind == HitKind::life_leech;
  c.kind = is_condition_skill(e.skill_id) ? HitKind::condition : kind;
  c.amount = damage_amount(e);
  c.shield = shield;
  c.direct = e.buff == 0;
  c.critical = c.direct && e.result == kResultCritical;
  c.glancing = c.direct && e.result == kResultGlance;
  c.against_downed = against_downed;
  return c;
}

inline HitClass outcome(const CombatEvent& e, HitOutcome o) {
  HitClass c;
  c.outcome = o;
  c.amount = damage_amount(e);
  return c;
}

inline bool is_buff_damage_result(std::uint8_t result) {
  return result >= kResultBuffDamageFirst && result <= kResultBuffDamageLast;
}

// How a hit reads, for every event but the buff events that is_buff_non_hit turns away.
inline HitClass classify_buff_or_direct(const CombatEvent& e, bool new_encoding) {
  if (e.buff == 0) {
    switch (e.result) {
      case kinds::kResultNormal:
      case kinds::kResultCritical:
      case kinds::kResultGlance:
        return detail::hit(e, HitKind::strike, e.is_shields != 0 ? e.overstack_value : 0,
                           e.is_offcycle == detail::kOffcycleDowned);
      case kinds::kResultBlock: return detail::outcome(e, HitOutcome::blocked);
      case kinds::kResultEvade: return detail::outcome(e, HitOutcome::evaded);
      case kinds::kResultInterrupt: return detail::outcome(e, HitOutcome::interrupted);
      case kinds::kResultAbsorb:
      case kinds::kResultInvulnerable: return detail::outcome(e, HitOutcome::invulnerable);
      case kinds::kResultBlind: return detail::outcome(e, HitOutcome::missed);
      default: return HitClass{};
    }
  }
  if (new_encoding) {
    if (detail::is_buff_damage_result(e.result)) {
      // Barrier that the log does not size separately took the whole amount.
      const std::uint64_t shield =
          e.is_shields == 0 ? 0 : (e.overstack_value != 0 ? e.overstack_value : damage_amount(e));
      const bool leech = e.result == kinds::kResultLifeLeech || e.result == kinds::kResultLifeLeechAlt;
      return detail::hit(e, leech ? HitKind::life_leech : HitKind::other_power, shield,
                         e.is_offcycle == detail::kOffcycleDowned);
    }
    return detail::outcome(e, HitOutcome::invulnerable);  // absorbed or invulnerable
  }
  if (e.result == kinds::kResultNormal) {
    const bool leech =
        e.is_offcycle == detail::kOffcycleLifeLeech || e.is_offcycle == detail::kOffcycleLifeLeechAlt;
    // Classic buff damage carries the downed flag in the first padding byte.
    return detail::hit(e, leech ? HitKind::life_leech : HitKind::other_power, e.is_shields != 0 ? damage_amount(e) : 0,
                       (e.pad & 0xFFu) == detail::kOffcycleDowned);
  }
  if (e.result <= kinds::kResultEvade) return detail::outcome(e, HitOutcome::invulnerable);
  return HitClass{};
}

}  // namespace detail

// Buff events that cannot be a hit: classic ones with a value (applications), and in the new
// encoding those whose result is neither buff damage nor an absorbed or invulnerable hit. Two
// field tests, so that the many buff applications are turned away before the full reading.
inline bool is_buff_non_hit(const CombatEvent& e, bool new_encoding) {
  if (e.buff == 0) return false;
  if (!new_encoding) return e.value != 0;
  return !detail::is_buff_damage_result(e.result) && e.result != kinds::kResultAbsorb &&
         e.result != kinds::kResultInvulnerable;
}

inline HitClass classify_hit(const CombatEvent& e, bool new_encoding) {
  if (is_buff_non_hit(e, new_encoding)) return HitClass{};
  return detail::classify_buff_or_direct(e, new_encoding);
}

// The damage events that the per-skill outcome distributions count: connected hits and every
// kind of failed hit. The results each kind of record counts are bit sets, so that a scan over
// events of every kind in no order asks without a branch per kind.
inline bool is_distribution_hit(const CombatEvent& e, bool new_encoding) {
  constexpr auto bits = [](std::uint8_t first, std::uint8_t last) {
    return ((std::uint32_t(2) << last) - 1) & ~((std::uint32_t(1) << first) - 1);
  };
  using namespace kinds;
  constexpr std::uint32_t kDirect = bits(kResultNormal, kResultBreakbar - 1) | bits(kResultInvulnerable, kResultInvulnerable);
  constexpr std::uint32_t kClassicBuff = bits(kResultNormal, kResultEvade);  // and only without a value
  constexpr std::uint32_t kNewBuff = bits(kResultInterrupt, kResultAbsorb) | bits(kResultKillingBlow, kResultDowned) |
                                     bits(kResultInvulnerable, kResultInvulnerable) |
                                     bits(kResultBuffDamageFirst, kResultBuffDamageLast);
  const std::uint32_t counted = e.buff == 0 ? kDirect : new_encoding ? kNewBuff : e.value == 0 ? kClassicBuff : 0;
  return is_damage_event(e) & (e.result < 32) & bool((counted >> (e.result & 31)) & 1);
}

// Interrupts, killing blows and downs by direct hits: outcomes, not hits, for the hit counts.
inline bool is_direct_outcome(const CombatEvent& e) {
  return e.buff == 0 && (e.result == kinds::kResultInterrupt || e.result == kinds::kResultKillingBlow ||
                         e.result == kinds::kResultDowned);
}

// ---- casts ----

enum class CastPhase : std::uint8_t { none, start, end };

// A cast's start or end: the new encoding's dedicated state changes, or a classic activation record.
inline CastPhase cast_phase(const CombatEvent& e, bool new_encoding) {
  if (new_encoding) {
    if (e.is_statechange == kinds::kCastStart) return CastPhase::start;
    return e.is_statechange == kinds::kCastEnd ? CastPhase::end : CastPhase::none;
  }
  if (e.is_statechange != 0 || e.is_activation == 0 || e.is_activation > kinds::kCastEndLast) return CastPhase::none;
  return e.is_activation <= kinds::kCastStartQuickness ? CastPhase::start : CastPhase::end;
}

inline bool is_cast_start(const CombatEvent& e, bool new_encoding) {
  return cast_phase(e, new_encoding) == CastPhase::start;
}

// ---- buff removals ----
// A removal names the agent that lost the buff as source and the remover as destination.

// A removal of every stack of a buff: the only removal that counts as a cleanse or a strip.
inline bool is_remove_all(const CombatEvent& e, bool new_encoding) {
  if (new_encoding) return e.is_statechange == kinds::kBuffRemoveAll;
  return e.is_statechange == 0 && e.is_activation == 0 && e.is_buff_remove == kinds::kRemoveAll;
}

// A boon removed whole: a strip when an enemy did it.
inline bool is_boon_removal(const CombatEvent& e, bool new_encoding) {
  return is_remove_all(e, new_encoding) && is_boon(e.skill_id);
}

// A condition removed whole: a cleanse.
inline bool is_cleanse(const CombatEvent& e, bool new_encoding) {
  return is_remove_all(e, new_encoding) && is_condition_skill(e.skill_id);
}

// The pressure before a down reads removals of either encoding in any log, and the classic record
// without its is_activation test.
inline bool is_remove_all_any_encoding(const CombatEvent& e) {
  return (e.is_statechange == 0 && e.is_buff_remove == kinds::kRemoveAll) || e.is_statechange == kinds::kBuffRemoveAll;
}

// ---- vectors ----

// The vector of a position, velocity or facing state change: x and y are the two 32-bit floats of
// dst_agent (low half x), z the float whose bits are `value`.
struct EventVector {
  float x, y, z;
};

inline EventVector event_vector(const CombatEvent& e) {
  return {std::bit_cast<float>(std::uint32_t(e.dst_agent)), std::bit_cast<float>(std::uint32_t(e.dst_agent >> 32)),
          std::bit_cast<float>(e.value)};
}

}  // namespace tessar::evtc
