// STUB: the support helper replaces this file.
#include "analysis/cc.hpp"

namespace tessar::analysis {

std::vector<report::CcOut> compute_cc(const AnalysisInput& in) {
  return std::vector<report::CcOut>(in.actors.player_keys.size());
}

}  // namespace tessar::analysis
