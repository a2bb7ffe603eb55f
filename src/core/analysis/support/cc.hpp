// Crowd control landed by players and their minions, and stun breaks.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

std::vector<report::CcOut> compute_cc(const AnalysisInput& in);  // per player index

}  // namespace tessar::analysis
