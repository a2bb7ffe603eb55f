#include "analysis/support/cc.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

std::uint64_t non_negative(std::int32_t v) { return v > 0 ? std::uint64_t(v) : 0; }

void add_applied_cc(const AnalysisInput& in, const evtc::CombatEvent& e, const EventSides& s, PlayerRecords players) {
  if (!evtc::is_crowd_control(e, in.new_encoding) || s.dst_enemy == kNoActor) return;
  std::int32_t credited = s.src_player;
  if (credited == kNoActor) {
    // A turret's or pet's control is its owner's, under the same team test as minion damage.
    const auto master = minion_master_of(e, s, in.actors, in.team, in.history);
    if (!master) return;
    credited = std::int32_t(*master);
  }
  report::CcOut& p = players[credited].cc;
  ++p.applied_total;
  p.applied_duration_ms += non_negative(e.value);
}

}  // namespace

void compute_cc(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players) {
  if (players.empty()) return;
  for (const std::uint32_t i : block.damage) {
    if (in.events[i].result == kResultCrowdControl) add_applied_cc(in, in.events[i], in.sides[i], players);
  }
  // Stun breaks are state changes; crowd control counts on combat records that are no damage
  // event as well.
  for (const std::uint32_t i : block.other) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (e.is_statechange == kStunBreak) {
      if (s.src_player == kNoActor) continue;
      report::CcOut& p = players[s.src_player].cc;
      ++p.stun_breaks;
      p.removed_stun_duration_ms += non_negative(e.value);
      continue;
    }
    if (e.result == kResultCrowdControl) add_applied_cc(in, e, s, players);
  }
}

}  // namespace tessar::analysis
