// STUB: the support helper replaces this file.
#include "analysis/support.hpp"

namespace tessar::analysis {

std::vector<report::SupportOut> compute_support(const AnalysisInput& in) {
  return std::vector<report::SupportOut>(in.actors.player_keys.size());
}

}  // namespace tessar::analysis
