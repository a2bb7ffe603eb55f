#include "analysis/replay/status_intervals.hpp"

#include <algorithm>

namespace tessar::analysis {

StatusIntervals close_status_intervals(std::vector<StatusChange> changes, std::uint64_t log_end) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const StatusChange& a, const StatusChange& b) { return a.time < b.time; });
  enum class State { Up, Downed, DownedByHit, Dead } state = State::Up;
  std::uint64_t open = 0;
  StatusIntervals out;
  for (const StatusChange& c : changes) {
    switch (c.kind) {
      case kDowningHit:
        // The state change of the same down, when the log has one, comes before or after the
        // strike; before it, the strike adds nothing, and after it, it restarts the span.
        if (state == State::Downed || state == State::Dead) break;
        if (state == State::DownedByHit) out.down.emplace_back(open, c.time);
        state = State::DownedByHit;
        open = c.time;
        break;
      case evtc::kinds::kChangeDown:
        state = State::Downed;  // a second down restarts the span
        open = c.time;
        break;
      case evtc::kinds::kChangeDead:
        if (state == State::Downed || state == State::DownedByHit) out.down.emplace_back(open, c.time);
        state = State::Dead;
        open = c.time;
        break;
      default:  // back up; ignored while already up
        if (state == State::Downed || state == State::DownedByHit) out.down.emplace_back(open, c.time);
        if (state == State::Dead) out.dead.emplace_back(open, c.time);
        state = State::Up;
        break;
    }
  }
  // A change timed after the log's last event (times out of order) closes on itself.
  const std::uint64_t end = std::max(open, log_end);
  if (state == State::Downed || state == State::DownedByHit) out.down.emplace_back(open, end);
  if (state == State::Dead) out.dead.emplace_back(open, end);
  return out;
}

}  // namespace tessar::analysis
