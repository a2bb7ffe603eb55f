// Event times that cannot be true. Recorders stamp events with a millisecond clock that starts
// with the machine, so a fight spans at most hours and no time comes near 2^62; what lies beyond
// that comes from corrupted bytes, and the rules here keep every computation with times in range.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "evtc/event.hpp"

namespace tessar::evtc {

// Per-second series hold one bucket per second of the fight; a day bounds any real one.
inline constexpr std::uint64_t kMaxFightDurationMs = 86'400'000;
// No recorder's clock reaches this (it is 146 million years).
inline constexpr std::uint64_t kClockLimit = std::uint64_t(1) << 62;

// The fight's window: the first event's time and the last's (both 0 without events).
struct TimeWindow {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};
TimeWindow time_window(std::span<const CombatEvent> events);

// Why the log's window cannot be true (it spans more than a day, or reaches the clock limit),
// or nothing when it is sane. Such a log is rejected before analysis.
std::optional<std::string> corrupt_timestamps(std::span<const CombatEvent> events);

// Whether an event time lies within a day of a sane window. Events beyond that are corrupt, and
// the passes that compute with times skip them; every other time stays far from overflow.
// Inline: several passes ask it of every event.
inline bool within_reach(const TimeWindow& window, std::uint64_t time) {
  const std::uint64_t from = window.first > kMaxFightDurationMs ? window.first - kMaxFightDurationMs : 0;
  return time >= from && time <= window.last + kMaxFightDurationMs;
}

}  // namespace tessar::evtc
