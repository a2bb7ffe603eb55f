// Casts reconstructed from activation events, and the aftercast summary drawn from them.
#pragma once
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Per player index: the skills it cast in ascending id, each with its casts in start order.
std::vector<std::vector<report::RotationSkill>> compute_rotation(const AnalysisInput& in);

report::Aftercast aftercast_of(const std::vector<report::RotationSkill>& rotation);

}  // namespace tessar::analysis
