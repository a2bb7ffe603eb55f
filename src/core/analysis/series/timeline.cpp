#include "analysis/series/timeline.hpp"

namespace tessar::analysis {

report::Timeline build_squad_timeline(const AnalysisInput& in) {
  // Whole seconds counted from the log start, unlike the player series, which round up.
  const std::size_t n = std::size_t(in.duration_ms / 1000 + 1);
  auto bucket = [&](std::uint64_t time) -> std::size_t {
    if (time <= in.log_start) return 0;
    const std::uint64_t b = (time - in.log_start) / 1000;
    return b < n ? std::size_t(b) : n;
  };

  report::Timeline timeline;
  report::TimelineSeries& t = timeline.per_second;
  t.squad_damage.assign(n, 0);
  t.cc_applied.assign(n, 0);
  t.downs.assign(n, 0);

  for (const MinionHit& h : in.minion_hits) {
    const std::size_t b = bucket(h.time);
    if (b < n) t.squad_damage[b] += h.amount;
  }

  for (std::size_t i = 0; i < in.events.size(); ++i) {
    const evtc::CombatEvent& e = in.events[i];
    if (e.is_statechange != 0) continue;
    const EventSides& s = in.sides[i];
    if (s.dst_enemy == kNoActor) continue;  // every count below is about an enemy
    const std::size_t b = bucket(e.time);
    if (b == n) continue;
    const bool from_player = s.src_player != kNoActor;
    if (from_player) t.squad_damage[b] += evtc::counted_damage(e);
    // Every enemy down shows, whoever caused it: the timeline tracks how the fight went.
    if (e.result == evtc::kinds::kResultDowned) ++t.downs[b];
    if (from_player && evtc::is_crowd_control(e, in.new_encoding)) ++t.cc_applied[b];
  }
  return timeline;
}

}  // namespace tessar::analysis
