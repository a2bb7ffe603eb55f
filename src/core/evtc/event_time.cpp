/*
 * Derives the fight's window from the first and last events as stored, and turns a window spanning
 * more than a day, or one reaching the clock limit, into a rejection message.
 */
#include "evtc/event_time.hpp"

namespace tessar::evtc {

TimeWindow time_window(std::span<const CombatEvent> events) {
  if (events.empty()) return {};
  return {events.front().time, events.back().time};
}

std::optional<std::string> corrupt_timestamps(std::span<const CombatEvent> events) {
  const TimeWindow w = time_window(events);
  // A last time earlier than the first counts as zero duration, so the unsigned subtraction cannot
  // wrap.
  const std::uint64_t duration = w.last >= w.first ? w.last - w.first : 0;
  if (duration > kMaxFightDurationMs) {
    return "fight duration of " + std::to_string(duration) + " ms exceeds one day: the log's timestamps are corrupt";
  }
  if (w.first >= kClockLimit || w.last >= kClockLimit) {
    const std::uint64_t t = w.first >= kClockLimit ? w.first : w.last;
    return "event time of " + std::to_string(t) + " ms is beyond any recorder's clock: the log's timestamps are corrupt";
  }
  return std::nullopt;
}

}  // namespace tessar::evtc
