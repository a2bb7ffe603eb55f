// STUB: the series helper replaces this file.
#include "analysis/rotation.hpp"

namespace tessar::analysis {

std::vector<std::vector<report::RotationSkill>> compute_rotation(const AnalysisInput& in) {
  return std::vector<std::vector<report::RotationSkill>>(in.actors.player_keys.size());
}
report::Aftercast aftercast_of(const std::vector<report::RotationSkill>&) { return {}; }

}  // namespace tessar::analysis
