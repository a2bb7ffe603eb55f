/*
 * Closes the scan per player. A player no event named still has first above last, so both become
 * 0. Its status changes become down and dead spans closed at the log's end.
 */
#include "analysis/replay/activity.hpp"

namespace tessar::analysis {

std::vector<report::ActivityRecord> ActivityScan::finish() {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].first_activity_ms > records_[i].last_activity_ms) {
      records_[i].first_activity_ms = records_[i].last_activity_ms = 0;
    }
    StatusIntervals spans = close_status_intervals(std::move(changes_[i]), log_end_);
    records_[i].down_intervals = std::move(spans.down);
    records_[i].dead_intervals = std::move(spans.dead);
  }
  return std::move(records_);
}

}  // namespace tessar::analysis
