// Hit statistics of each player's own hits on enemies (minions excluded: these describe how the
// player played).
#include "analysis/damage/damage.hpp"
#include "evtc/classify.hpp"

namespace tessar::analysis {

// Walks the given event indices once and adds each connected hit of a player on an enemy to that
// player's HitStats. connected_count and connected_damage take every such hit, which is then split
// into a condition branch or a power branch.
void compute_hit_stats(const AnalysisInput& in, std::span<const std::uint32_t> damage_events, PlayerRecords players) {
  for (const std::uint32_t i : damage_events) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    // Events without a player source or an enemy target are skipped, so minion damage never
    // reaches these counts.
    if (s.src_player == kNoActor || s.dst_enemy == kNoActor) continue;
    const evtc::HitClass hit = evtc::classify_hit(e, in.new_encoding);
    if (hit.outcome != evtc::HitOutcome::hit) continue;
    const std::uint64_t amount = hit.amount;
    report::HitStats& h = players[s.src_player].hit_stats;
    h.connected_count += 1;
    h.connected_damage += amount;
    if (hit.kind == evtc::HitKind::condition) {
      h.condition_count += 1;
      h.condition_damage += amount;
      if (e.is_ninety != 0) {
        h.above90_condition_count += 1;
        h.above90_condition_damage += amount;
      }
    } else {
      if (hit.direct) {
        // crit_count only rises inside this test, so it never exceeds critable_direct_count.
        if (evtc::is_critable_skill(e.skill_id)) {
          h.critable_direct_count += 1;
          if (hit.critical) {
            h.crit_count += 1;
            h.crit_damage += amount;
          }
        }
        h.direct_count += 1;
        h.direct_damage += amount;
        if (e.is_flanking != 0) h.flank_count += 1;
        if (hit.glancing) h.glance_count += 1;
      } else if (hit.life_leech) {
        h.life_leech_count += 1;
        h.life_leech_damage += amount;
      }
      if (e.is_ninety != 0) {
        h.above90_power_count += 1;
        h.above90_power_damage += amount;
      }
    }
    // Against-downed is counted for every kind, condition hits included.
    if (hit.against_downed) {
      h.against_downed_count += 1;
      h.against_downed_damage += amount;
    }
    // Only bit value 2 of is_moving is read here; the other bits are ignored.
    if ((e.is_moving & 2) != 0) h.moving_count += 1;
  }
}

}  // namespace tessar::analysis
