#include "analysis/series/health_series.hpp"

#include <algorithm>

#include "analysis/series/health.hpp"

namespace tessar::analysis {

std::map<std::uint64_t, std::vector<report::HealthPoint>> health_series(const evtc::ParsedLog& log,
                                                                         const ActorLookups& actors) {
  const std::span<const evtc::CombatEvent> events = log.events;
  std::map<std::uint64_t, std::vector<report::HealthPoint>> out;
  if (events.empty()) return out;
  // A log whose last event is earlier than its first has an empty window.
  const std::uint64_t start = events.front().time;
  const std::uint64_t end = std::max(start, events.back().time);
  const std::vector<HealthTrack> tracks =
      collect_health_tracks(events, log.state_changes.of(evtc::kinds::kHealthUpdate), actors.player_alias,
                            actors.player_keys.size(), HealthTrackOptions{});

  for (std::size_t p = 0; p < tracks.size(); ++p) {
    const std::vector<HealthSample>& samples = tracks[p].samples;
    if (samples.empty()) continue;
    // Segment i runs from sample i-1 to sample i with the earlier percent; the first from the
    // window start with the first percent, the last to the window end.
    std::vector<report::HealthPoint> points;
    auto add = [&](std::uint64_t from, std::uint64_t to, double percent) {
      from = std::clamp(from, start, end);
      to = std::clamp(to, start, end);
      if (from >= to || (!points.empty() && points.back().percent == percent)) return;
      points.push_back({std::int64_t(from - start), percent});
    };
    add(start, samples.front().time, samples.front().percent);
    for (std::size_t i = 1; i < samples.size(); ++i) add(samples[i - 1].time, samples[i].time, samples[i - 1].percent);
    add(samples.back().time, end, samples.back().percent);
    if (!points.empty()) out.emplace(actors.player_keys[p], std::move(points));
  }
  return out;
}

}  // namespace tessar::analysis
