// Boon uptime and generation of every player, from the buff events of the twelve boons.
#pragma once
#include <cstddef>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Fills each player's boons (twelve entries, table order); returns the size of the boons' buff
// event list.
std::size_t compute_boons(const AnalysisInput& in, PlayerRecords players);

}  // namespace tessar::analysis
