// Cleanses, strips and resurrects.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Adds to each player's support.
void compute_support(const AnalysisInput& in, EventRange range, PlayerRecords players);

}  // namespace tessar::analysis
