// The EI supplements: per-actor results that only the EI document reads, computed on the EI path
// beside the Report and handed to the mapping with it. Plain records, like the Report's.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace tessar::report {

// A closed span [first, second] of milliseconds after the log start.
using Interval = std::pair<std::uint64_t, std::uint64_t>;

// One player actor's first and last activity and its downed and dead spans.
struct ActivityRecord {
  std::vector<Interval> down_intervals;
  std::vector<Interval> dead_intervals;
  std::uint64_t first_activity_ms = 0;
  std::uint64_t last_activity_ms = 0;
};

struct EiSupplements {
  std::vector<ActivityRecord> activity;  // by player position; always computed
  // The two flags decide which optional groups of the player objects are written.
  bool skill_damage = false;
  bool timeseries = false;
};

}  // namespace tessar::report
