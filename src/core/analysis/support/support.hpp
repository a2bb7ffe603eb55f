// Cleanses, strips and resurrects.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

void compute_support(const AnalysisInput& in, PlayerRecords players);  // fills each player's support

}  // namespace tessar::analysis
