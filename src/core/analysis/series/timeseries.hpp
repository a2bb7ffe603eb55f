// Per-second damage series of the players and their per-target damage rates.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Fills each player's per_second and dps_targets.
void compute_player_series(const AnalysisInput& in, PlayerRecords players);

}  // namespace tessar::analysis
