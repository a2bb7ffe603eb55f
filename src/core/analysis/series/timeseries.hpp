// Per-second damage series of the players and their per-target damage rates.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

struct SeriesResult {  // per player index
  std::vector<report::PerSecond> per_second;
  std::vector<std::vector<report::DpsTarget>> dps_targets;
};
SeriesResult compute_player_series(const AnalysisInput& in);

}  // namespace tessar::analysis
