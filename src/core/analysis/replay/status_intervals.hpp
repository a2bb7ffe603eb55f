// Downed and dead spans from an actor's down, dead and back-up state changes and the strikes that
// downed it; the activity records and the replays share this one rule.
#pragma once
#include <cstdint>
#include <vector>

#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// The kind of a StatusChange that is a strike which downed the actor (a state change is never 0).
inline constexpr std::uint8_t kDowningHit = 0;

struct StatusChange {
  std::uint64_t time;  // ms after the log start
  std::uint8_t kind;   // kChangeUp, kChangeDead, kChangeDown or kDowningHit
};

struct StatusIntervals {
  std::vector<report::Interval> down;
  std::vector<report::Interval> dead;
};

inline bool is_status_change(std::uint8_t kind) {
  return kind == evtc::kinds::kChangeUp || kind == evtc::kinds::kChangeDead || kind == evtc::kinds::kChangeDown;
}

// Closes the spans of one actor's changes given in log order. Some logs know a down only from the
// strike that caused it: such a down opens a span unless the actor is already downed by the state
// changes or dead, and a second such strike ends the span it opened (the actor was up again in
// between). A span still open at `log_end` (the log's last event, relative) is closed there.
// Callers collect the changes of every actor in one scan of the events.
StatusIntervals close_status_intervals(std::vector<StatusChange> changes, std::uint64_t log_end);

}  // namespace tessar::analysis
