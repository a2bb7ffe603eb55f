// The squad timeline: squad damage, crowd control and enemy downs per second of the fight.
#pragma once
#include "analysis/input.hpp"

namespace tessar::analysis {

report::Timeline build_squad_timeline(const AnalysisInput& in);

}  // namespace tessar::analysis
