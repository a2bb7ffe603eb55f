#include "analysis/replay/status_intervals.hpp"

#include <algorithm>

namespace tessar::analysis {

StatusIntervals close_status_intervals(std::vector<StatusChange> changes) {
  std::stable_sort(changes.begin(), changes.end(),
                   [](const StatusChange& a, const StatusChange& b) { return a.time < b.time; });
  enum class State { Up, Downed, Dead } state = State::Up;
  std::uint64_t open = 0;
  StatusIntervals out;
  for (const StatusChange& c : changes) {
    switch (c.kind) {
      case evtc::kinds::kChangeDown:
        state = State::Downed;  // a second down restarts the span
        open = c.time;
        break;
      case evtc::kinds::kChangeDead:
        if (state == State::Downed) out.down.emplace_back(open, c.time);
        state = State::Dead;
        open = c.time;
        break;
      default:  // back up; ignored while already up
        if (state == State::Downed) out.down.emplace_back(open, c.time);
        if (state == State::Dead) out.dead.emplace_back(open, c.time);
        state = State::Up;
        break;
    }
  }
  return out;
}

}  // namespace tessar::analysis
