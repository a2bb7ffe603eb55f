// Server tick rate from the recorder's running tick counter.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "wvw/fight_context.hpp"

namespace tessar::wvw {

struct TickSample {
  std::uint64_t time;
  std::uint64_t counter;
};

// `log_start` is the time of the first event; `duration_ms` sizes the per-second list.
std::optional<report::TickRate> compute_tick_rate(std::span<const TickSample> samples, std::uint64_t log_start,
                                          std::uint64_t duration_ms);

}  // namespace tessar::wvw
