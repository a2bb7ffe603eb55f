/*
 * Decides how one damage event landed by reading its result code three ways: direct events by
 * result alone, classic buff events only when they carry no value, and new-encoding buff events by
 * the buff-damage result range. hit builds a connected hit with its flags, while outcome builds a
 * failed one that carries only the amount. is_distribution_hit picks the events that the outcome
 * distributions count.
 */
#include "evtc/classify.hpp"

namespace tessar::evtc {

using namespace kinds;

namespace {

// is_offcycle on direct hits and new-encoding buff damage: the victim was downed.
constexpr std::uint8_t kOffcycleDowned = 1;
// is_offcycle on classic buff damage: life leech.
constexpr std::uint8_t kOffcycleLifeLeech = 3;
constexpr std::uint8_t kOffcycleLifeLeechAlt = 5;

// The kind turns into condition for a condition skill, while life_leech keeps what the caller
// passed; critical and glancing can only be set on direct hits.
HitClass hit(const CombatEvent& e, HitKind kind, std::uint64_t shield, bool against_downed) {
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

// Only outcome and amount are set; kind, shield and every flag stay at their defaults.
HitClass outcome(const CombatEvent& e, HitOutcome o) {
  HitClass c;
  c.outcome = o;
  c.amount = damage_amount(e);
  return c;
}

bool is_buff_damage_result(std::uint8_t result) {
  return result >= kResultBuffDamageFirst && result <= kResultBuffDamageLast;
}

}  // namespace

HitClass classify_hit(const CombatEvent& e, bool new_encoding) {
  if (e.buff == 0) {
    switch (e.result) {
      case kResultNormal:
      case kResultCritical:
      case kResultGlance:
        // Barrier is read from overstack_value only when is_shields is set; is_offcycle 1 marks a
        // downed victim.
        return hit(e, HitKind::strike, e.is_shields != 0 ? e.overstack_value : 0, e.is_offcycle == kOffcycleDowned);
      case kResultBlock: return outcome(e, HitOutcome::blocked);
      case kResultEvade: return outcome(e, HitOutcome::evaded);
      case kResultInterrupt: return outcome(e, HitOutcome::interrupted);
      case kResultAbsorb:
      case kResultInvulnerable: return outcome(e, HitOutcome::invulnerable);
      case kResultBlind: return outcome(e, HitOutcome::missed);
      // Any direct result not listed above gives outcome none.
      default: return HitClass{};
    }
  }
  if (new_encoding) {
    if (is_buff_damage_result(e.result)) {
      // Barrier that the log does not size separately took the whole amount.
      const std::uint64_t shield =
          e.is_shields == 0 ? 0 : (e.overstack_value != 0 ? e.overstack_value : damage_amount(e));
      const bool leech = e.result == kResultLifeLeech || e.result == kResultLifeLeechAlt;
      return hit(e, leech ? HitKind::life_leech : HitKind::other_power, shield, e.is_offcycle == kOffcycleDowned);
    }
    if (e.result == kResultAbsorb || e.result == kResultInvulnerable) return outcome(e, HitOutcome::invulnerable);
    return HitClass{};
  }
  // Classic buff events with a value are applications, not damage.
  if (e.value != 0) return HitClass{};
  if (e.result == kResultNormal) {
    const bool leech = e.is_offcycle == kOffcycleLifeLeech || e.is_offcycle == kOffcycleLifeLeechAlt;
    // Classic buff damage carries the downed flag in the first padding byte.
    return hit(e, leech ? HitKind::life_leech : HitKind::other_power, e.is_shields != 0 ? damage_amount(e) : 0,
               (e.pad & 0xFFu) == kOffcycleDowned);
  }
  // Other classic results up to kResultEvade read as invulnerable; anything above gives none.
  if (e.result <= kResultEvade) return outcome(e, HitOutcome::invulnerable);
  return HitClass{};
}

bool is_distribution_hit(const CombatEvent& e, bool new_encoding) {
  if (!is_damage_event(e)) return false;
  // Direct events count every result below breakbar plus invulnerable; classic buff events count
  // only without a value and only up to kResultEvade.
  if (e.buff == 0) return e.result < kResultBreakbar || e.result == kResultInvulnerable;
  if (!new_encoding) return e.value == 0 && e.result <= kResultEvade;
  switch (e.result) {
    case kResultInterrupt:
    case kResultAbsorb:
    case kResultKillingBlow:
    case kResultDowned:
    case kResultInvulnerable: return true;
    default: return is_buff_damage_result(e.result);
  }
}

}  // namespace tessar::evtc
