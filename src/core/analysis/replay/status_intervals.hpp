// Downed and dead spans from an actor's down, dead and back-up state changes; the activity
// records and the replays share this one rule.
#pragma once
#include <cstdint>
#include <vector>

#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

struct StatusChange {
  std::uint64_t time;  // ms after the log start
  std::uint8_t kind;   // kChangeUp, kChangeDead or kChangeDown
};

struct StatusIntervals {
  std::vector<report::Interval> down;
  std::vector<report::Interval> dead;
};

inline bool is_status_change(std::uint8_t kind) {
  return kind == evtc::kinds::kChangeUp || kind == evtc::kinds::kChangeDead || kind == evtc::kinds::kChangeDown;
}

// Closes the spans of one actor's changes given in log order; a span still open at the end is not
// recorded. Callers collect the changes of every actor in one scan of the events.
StatusIntervals close_status_intervals(std::vector<StatusChange> changes);

}  // namespace tessar::analysis
