// STUB: the buffs helper replaces this file.
#include "analysis/buffs/boons.hpp"

namespace tessar::analysis {

BoonResult compute_boons(const AnalysisInput& in) {
  BoonResult r;
  r.boons.resize(in.actors.player_keys.size());
  return r;
}

}  // namespace tessar::analysis
