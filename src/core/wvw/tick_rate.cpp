/*
 * Derives a server tick rate from successive samples of a running counter. Each consecutive pair
 * gives a rate in ticks per second, which feeds the minimum, a time-weighted average and a
 * per-second average bucketed by the later sample's offset from log start.
 */
#include "wvw/tick_rate.hpp"

#include <algorithm>
#include <vector>

namespace tessar::wvw {

std::optional<report::TickRate> compute_tick_rate(std::span<const TickSample> samples, std::uint64_t log_start,
                                          std::uint64_t duration_ms) {
  // A pair needs two samples, so fewer than two gives no result.
  if (samples.size() < 2) return std::nullopt;

  const std::uint64_t seconds = duration_ms / 1000;
  std::vector<double> sums(seconds + 1, 0.0);
  std::vector<std::uint32_t> counts(seconds + 1, 0);
  double sum_ticks = 0.0, sum_ms = 0.0, min_rate = 0.0;
  bool any = false;

  for (std::size_t i = 1; i < samples.size(); ++i) {
    const auto& prev = samples[i - 1];
    const auto& next = samples[i];
    // Wrapping subtraction read as signed: a counter that went backwards gives a negative d.
    const auto ticks = static_cast<std::int64_t>(next.counter - prev.counter);
    // Out-of-order samples and counter resets say nothing about the rate; skip that pair.
    if (next.time <= prev.time || ticks <= 0) continue;
    const std::uint64_t ms = next.time - prev.time;
    const double rate = static_cast<double>(ticks) / (static_cast<double>(ms) / 1000.0);
    min_rate = any ? std::min(min_rate, rate) : rate;
    any = true;
    sum_ticks += static_cast<double>(ticks);
    sum_ms += static_cast<double>(ms);
    // For example, log_start 1000 and next.time 4500 fall in bucket 3500/1000 = 3. A pair past the
    // last bucket is left out of the buckets but still counts toward min and avg.
    const std::uint64_t s = next.time > log_start ? (next.time - log_start) / 1000 : 0;
    if (s <= seconds) {
      sums[s] += rate;
      ++counts[s];
    }
  }
  if (!any) return std::nullopt;

  report::TickRate out;
  for (std::uint64_t s = 0; s <= seconds; ++s) {
    // Seconds that no pair fell into stay 0.
    if (counts[s] != 0) sums[s] /= counts[s];
  }
  out.per_second = std::move(sums);
  out.min = min_rate;
  // Total ticks over total seconds, not the mean of pair rates: 100 ticks in 4 s and 30 in 1 s
  // give 26, not 27.5.
  out.avg = sum_ticks / (sum_ms / 1000.0);
  return out;
}

}  // namespace tessar::wvw
