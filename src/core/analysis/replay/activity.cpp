#include "analysis/replay/activity.hpp"

namespace tessar::analysis {

std::vector<report::ActivityRecord> ActivityScan::finish() {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].first_activity_ms > records_[i].last_activity_ms) {
      records_[i].first_activity_ms = records_[i].last_activity_ms = 0;
    }
    StatusIntervals spans = close_status_intervals(std::move(changes_[i]));
    records_[i].down_intervals = std::move(spans.down);
    records_[i].dead_intervals = std::move(spans.dead);
  }
  return std::move(records_);
}

std::vector<report::ActivityRecord> build_activity_records(std::span<const evtc::CombatEvent> events,
                                                           const AddressIndex& player_alias, std::size_t players) {
  ActivityScan scan(players, events);
  // Consecutive events often share a source (a burst of hits): its look-up is reused.
  std::uint64_t last = 0;
  const std::uint32_t* player = player_alias.find(0);
  for (const evtc::CombatEvent& e : events) {
    if (e.src_agent != last) {
      last = e.src_agent;
      player = player_alias.find(last);
    }
    if (player) scan.add(*player, e);
  }
  return scan.finish();
}

}  // namespace tessar::analysis
