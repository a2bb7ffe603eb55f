// STUB: the support helper replaces this file.
#include "analysis/healing.hpp"

#include "analysis/warnings.hpp"

namespace tessar::analysis {

HealingResult compute_healing(const AnalysisInput& in) {
  return HealingResult{healing_extension_present(in.events),
                       std::vector<report::HealingOut>(in.actors.player_keys.size())};
}

}  // namespace tessar::analysis
