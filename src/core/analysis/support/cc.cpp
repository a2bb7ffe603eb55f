#include "analysis/support/cc.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

std::uint64_t non_negative(std::int32_t v) { return v > 0 ? std::uint64_t(v) : 0; }

}  // namespace

void compute_cc(const AnalysisInput& in, EventRange range, PlayerRecords players) {
  if (players.empty()) return;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (e.is_statechange == kStunBreak) {
      if (s.src_player == kNoActor) continue;
      report::CcOut& p = players[s.src_player].cc;
      ++p.stun_breaks;
      p.removed_stun_duration_ms += non_negative(e.value);
      continue;
    }
    if (!evtc::is_crowd_control(e, in.new_encoding) || s.dst_enemy == kNoActor) continue;
    std::int32_t credited = s.src_player;
    if (credited == kNoActor) {
      // A turret's or pet's control is its owner's, under the same team test as minion damage.
      const auto master = minion_master_of(e, s, in.actors, in.team, in.history);
      if (!master) continue;
      credited = std::int32_t(*master);
    }
    report::CcOut& p = players[credited].cc;
    ++p.applied_total;
    p.applied_duration_ms += non_negative(e.value);
  }
}

}  // namespace tessar::analysis
