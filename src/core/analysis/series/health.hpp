// Health over time, from the game's health-update records: one time-sorted track per agent.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "util/address_index.hpp"
#include "evtc/event.hpp"

namespace tessar::analysis {


struct HealthSample {
  std::uint64_t time;
  double percent;
};

// One agent's (or actor's) samples in time order; samples of equal time keep their log order.
struct HealthTrack {
  std::vector<HealthSample> samples;
  // Parallel to samples: the time of the latest sample at or before this one that stood at
  // `full_threshold` or more, so "when was it last at full health" is one binary search.
  std::vector<std::optional<std::uint64_t>> last_full;

  // The latest sample time at or before `time` whose percent was at least the threshold given
  // to mark_full_health.
  std::optional<std::uint64_t> last_full_at_or_before(std::uint64_t time) const;
  void mark_full_health(double full_threshold);
};

// The health percent a health update carries: dst_agent holds hundredths of a percent; values
// above 100 % are reported as 100 %.
inline double health_percent(const evtc::CombatEvent& e) {
  const double p = double(e.dst_agent) / 100.0;
  return p > 100.0 ? 100.0 : p;
}

struct HealthTrackOptions {
  // Values above 200 % are not plausible health readings; some consumers drop them.
  bool drop_above_200 = false;
};

// The sample a health update gives, or none (another kind of event, or a dropped reading).
inline std::optional<HealthSample> health_sample(const evtc::CombatEvent& e, HealthTrackOptions options) {
  if (e.is_statechange != evtc::kinds::kHealthUpdate) return std::nullopt;
  if (options.drop_above_200 && e.dst_agent > 20000) return std::nullopt;
  return HealthSample{e.time, health_percent(e)};
}

// Puts samples collected in log order at their time positions (ties keep log order).
void sort_by_time(HealthTrack& track);

// Tracks for the agents that `wanted` maps (address -> track index, `count` tracks); several
// addresses may share one track. `updates`: the positions of the health updates in `events`,
// ascending (StateChangeIndex). Samples are sorted by time, ties in log order.
std::vector<HealthTrack> collect_health_tracks(std::span<const evtc::CombatEvent> events,
                                               std::span<const std::uint32_t> updates, const AddressIndex& wanted,
                                               std::size_t count, HealthTrackOptions options);

}  // namespace tessar::analysis
