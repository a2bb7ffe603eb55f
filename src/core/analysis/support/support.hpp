// Cleanses, strips and resurrects.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

std::vector<report::SupportOut> compute_support(const AnalysisInput& in);  // per player index

}  // namespace tessar::analysis
