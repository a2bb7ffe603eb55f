// The squad timeline: squad damage, crowd control and enemy downs per second of the fight.
#pragma once
#include "analysis/driver.hpp"
#include "analysis/input.hpp"

namespace tessar::analysis {

SquadTimeline build_squad_timeline(const AnalysisInput& in);

}  // namespace tessar::analysis
