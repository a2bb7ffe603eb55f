#include "analysis/replay/activity.hpp"

namespace tessar::analysis {

std::vector<report::ActivityRecord> ActivityScan::finish() {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    StatusIntervals spans = close_status_intervals(std::move(changes_[i]));
    records_[i].down_intervals = std::move(spans.down);
    records_[i].dead_intervals = std::move(spans.dead);
  }
  return std::move(records_);
}

std::vector<report::ActivityRecord> build_activity_records(std::span<const evtc::CombatEvent> events,
                                                           const AddressIndex& player_alias, std::size_t players) {
  ActivityScan scan(players, events);
  for (const evtc::CombatEvent& e : events) {
    if (const std::uint32_t* i = player_alias.find(e.src_agent)) scan.add(*i, e);
  }
  return scan.finish();
}

}  // namespace tessar::analysis
