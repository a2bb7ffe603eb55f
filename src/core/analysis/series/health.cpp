/*
 * Builds one health track per wanted agent from health-update events, and answers when a track
 * last stood at full health. collect_health_tracks groups samples by address, then sorts each
 * track by time. mark_full_health must run before last_full_at_or_before can answer, since it
 * fills the parallel last_full vector.
 */
#include "analysis/series/health.hpp"

#include <algorithm>

namespace tessar::analysis {

std::optional<std::uint64_t> HealthTrack::last_full_at_or_before(std::uint64_t time) const {
  // A size mismatch means the samples changed since the last marking, so none is returned instead
  // of a stale time.
  if (last_full.size() != samples.size()) return std::nullopt;  // not marked yet
  // upper_bound finds the first sample later than `time`. With samples at 10, 20, 30 and time 25,
  // it lands on 30, so index 1 (time 20) is read.
  auto after = std::upper_bound(samples.begin(), samples.end(), time,
                                [](std::uint64_t t, const HealthSample& s) { return t < s.time; });
  if (after == samples.begin()) return std::nullopt;
  return last_full[std::size_t(after - samples.begin()) - 1];
}

void HealthTrack::mark_full_health(double full_threshold) {
  last_full.resize(samples.size());
  std::optional<std::uint64_t> latest;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A reading below the threshold keeps the previous full time.
    if (samples[i].percent >= full_threshold) latest = samples[i].time;
    last_full[i] = latest;
  }
}

void sort_by_time(HealthTrack& track) {
  // Records arrive nearly in time order; only an unordered track pays for the sort.
  auto earlier = [](const HealthSample& a, const HealthSample& b) { return a.time < b.time; };
  if (!std::is_sorted(track.samples.begin(), track.samples.end(), earlier)) {
    std::stable_sort(track.samples.begin(), track.samples.end(), earlier);
  }
}

std::vector<HealthTrack> collect_health_tracks(std::span<const evtc::CombatEvent> events,
                                               std::span<const std::uint32_t> updates, const AddressIndex& wanted,
                                               std::size_t count, HealthTrackOptions options) {
  std::vector<HealthTrack> tracks(count);
  if (count == 0) return tracks;
  for (std::uint32_t pos : updates) {
    const evtc::CombatEvent& e = events[pos];
    const auto sample = health_sample(e, options);
    if (!sample) continue;
    // Addresses that `wanted` does not map are skipped.
    if (const std::uint32_t* index = wanted.find(e.src_agent)) tracks[*index].samples.push_back(*sample);
  }
  for (auto& t : tracks) sort_by_time(t);
  return tracks;
}

}  // namespace tessar::analysis
