/*
 * Counts, per whole second of the fight, the squad's damage to enemies, the crowd control it
 * applied and the enemy downs. The constructor sizes the grids and scan adds each block's events.
 * finish adds the minions' hits and moves the timeline out, so it must come last and only once.
 */
#include "analysis/series/timeline.hpp"

namespace tessar::analysis {

// A duration of 2500 ms gives 3 buckets, 0 to 2; a hit at 2999 ms falls in bucket 2.
TimelinePass::TimelinePass(const AnalysisInput& in) : n_(std::size_t(in.duration_ms / 1000 + 1)) {
  report::TimelineSeries& t = timeline_.per_second;
  t.squad_damage.assign(n_, 0);
  t.cc_applied.assign(n_, 0);
  t.downs.assign(n_, 0);
}

void TimelinePass::scan(const AnalysisInput& in, EventRange range) {
  report::TimelineSeries& t = timeline_.per_second;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const evtc::CombatEvent& e = in.events[i];
    // State changes carry no damage, downs or crowd control.
    if (e.is_statechange != 0) continue;
    const EventSides& s = in.sides[i];
    if (s.dst_enemy == kNoActor) continue;  // every count below is about an enemy
    const std::size_t b = bucket(in, e.time);
    // Past the last second: dropped.
    if (b == n_) continue;
    const bool from_player = s.src_player != kNoActor;
    if (from_player) t.squad_damage[b] += evtc::counted_damage(e);
    // Every enemy down shows, whoever caused it: the timeline tracks how the fight went.
    if (evtc::is_downing_hit(e)) ++t.downs[b];
    if (from_player && evtc::is_crowd_control(e, in.new_encoding)) ++t.cc_applied[b];
  }
}

report::Timeline TimelinePass::finish(const AnalysisInput& in) {
  for (const MinionHit& h : in.minion_hits) {
    const std::size_t b = bucket(in, h.time);
    if (b < n_) timeline_.per_second.squad_damage[b] += h.amount;
  }
  // timeline_ is left moved-from.
  return std::move(timeline_);
}

}  // namespace tessar::analysis
