// Cleanses, strips and resurrects.
#pragma once
#include <span>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Adds to each player's support. Cleanses, strips and resurrects are no damage events: reads a
// block's other events (positions in the event table).
void compute_support(const AnalysisInput& in, std::span<const std::uint32_t> other_events, PlayerRecords players);

}  // namespace tessar::analysis
