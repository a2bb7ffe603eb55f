/*
 * Sorts one damage event into an outcome, a damage kind, an amount and a barrier share. All three
 * functions branch the same way: an event with buff 0 reads result as a direct-hit code, and a
 * buff event in the new encoding uses codes 14 to 18 (plus 6 and 13). A classic buff event with a
 * nonzero value is not damage. Amounts always come from damage_amount.
 */
#include "analysis/damage/hit_class.hpp"

#include "analysis/input.hpp"
#include "analysis/skill_ids.hpp"

namespace tessar::analysis {

namespace {

HitClass hit(const evtc::CombatEvent& e, HitKind kind, std::uint64_t shield) {
  const std::uint64_t amount = damage_amount(e);
  // A condition skill id overrides the kind passed in, so buff damage from a condition reports
  // condition rather than other_power or life_leech.
  return HitClass{HitOutcome::hit, is_condition_skill(e.skill_id) ? HitKind::condition : kind, amount, shield};
}

HitClass outcome(const evtc::CombatEvent& e, HitOutcome o) {
  HitClass c;
  c.outcome = o;
  c.amount = damage_amount(e);
  return c;
}

}  // namespace

HitClass classify_hit(const evtc::CombatEvent& e, bool new_encoding) {
  if (e.buff == 0) {
    switch (e.result) {
      case 0:
      case 1:
      case 2:
        // Results 0, 1 and 2 all connect (own_hit reads 1 as critical and 2 as glancing); the
        // barrier share is overstack_value only when is_shields is set.
        return hit(e, HitKind::strike, e.is_shields != 0 ? e.overstack_value : 0);
      case 3: return outcome(e, HitOutcome::blocked);
      case 4: return outcome(e, HitOutcome::evaded);
      case 5: return outcome(e, HitOutcome::interrupted);
      case 6:
      case 13: return outcome(e, HitOutcome::invulnerable);
      case 7: return outcome(e, HitOutcome::missed);
      default: return HitClass{};
    }
  }
  if (new_encoding) {
    // Barrier that the log does not size separately took the whole amount.
    const std::uint64_t shield =
        e.is_shields == 0 ? 0 : (e.overstack_value != 0 ? e.overstack_value : damage_amount(e));
    switch (e.result) {
      case 14:
      case 15:
      case 17: return hit(e, HitKind::other_power, shield);
      case 16:
      case 18: return hit(e, HitKind::life_leech, shield);
      case 6:
      case 13: return outcome(e, HitOutcome::invulnerable);
      default: return HitClass{};
    }
  }
  // Classic buff events with a value are applications, not damage.
  if (e.value != 0) return HitClass{};
  if (e.result == 0) {
    // An is_offcycle of 3 or 5 marks life leech here; own_hit applies the same test.
    const HitKind kind = (e.is_offcycle == 3 || e.is_offcycle == 5) ? HitKind::life_leech : HitKind::other_power;
    // Classic buff damage gives no separate barrier figure, so a shielded event counts its whole
    // amount as absorbed.
    return hit(e, kind, e.is_shields != 0 ? damage_amount(e) : 0);
  }
  // Classic buff results 1 to 4 all fold into invulnerable.
  if (e.result <= 4) return outcome(e, HitOutcome::invulnerable);
  return HitClass{};
}

bool own_hit(const evtc::CombatEvent& e, bool new_encoding, OwnHit& out) {
  out = OwnHit{};
  if (e.buff == 0) {
    if (e.result > 2) return false;
    out.direct = true;
    out.critical = e.result == 1;
    out.glancing = e.result == 2;
    out.against_downed = e.is_offcycle == 1;
    return true;
  }
  if (new_encoding) {
    if (e.result < 14 || e.result > 18) return false;
    out.life_leech = e.result == 16 || e.result == 18;
    out.against_downed = e.is_offcycle == 1;
    return true;
  }
  if (e.value != 0 || e.result != 0) return false;
  out.life_leech = e.is_offcycle == 3 || e.is_offcycle == 5;
  // Classic buff damage carries the downed flag in the first padding byte.
  out.against_downed = (e.pad & 0xFFu) == 1;
  return true;
}

bool is_distribution_hit(const evtc::CombatEvent& e, bool new_encoding) {
  if (!is_damage_event(e)) return false;
  // For direct hits, codes 0 to 9 and 13 count, which covers connected hits and every failed
  // outcome classify_hit names.
  if (e.buff == 0) return e.result < 10 || e.result == 13;
  if (!new_encoding) return e.value == 0 && e.result <= 4;
  switch (e.result) {
    case 5:
    case 6:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 18: return true;
    default: return false;
  }
}

}  // namespace tessar::analysis
