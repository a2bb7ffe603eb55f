// Per-skill outcome counts of each player's hits on each enemy, for the EI document's per-target
// damage distributions (which join them with the amounts of the skill damage tables).
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/input.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Per player index: one entry per enemy in ascending actor key. The player's own hits and those
// the minion rule credits to it count.
std::vector<std::vector<report::TargetHitCounts>> compute_ei_distribution(const AnalysisInput& in);

}  // namespace tessar::analysis
