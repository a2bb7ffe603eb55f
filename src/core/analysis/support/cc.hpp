// Crowd control landed by players and their minions, and stun breaks.
#pragma once
#include <vector>

#include "analysis/block_events.hpp"
#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

void compute_cc(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players);  // adds to each player's cc

}  // namespace tessar::analysis
