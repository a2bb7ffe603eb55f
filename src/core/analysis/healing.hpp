// Outgoing healing and barrier, read from the healing add-on's records when the log has them.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

struct HealingResult {
  bool present = false;                       // the log carries the add-on's records
  std::vector<report::HealingOut> healing;    // per player index (zeros when absent)
};
HealingResult compute_healing(const AnalysisInput& in);

}  // namespace tessar::analysis
