// Boon uptime and generation of every player, from the buff events of the twelve boons.
#pragma once
#include <cstddef>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

struct BoonResult {
  std::vector<std::vector<report::BoonOut>> boons;  // per player index: twelve entries, table order
  std::size_t buff_event_count = 0;                 // size of the boons' buff event list
};
BoonResult compute_boons(const AnalysisInput& in);

}  // namespace tessar::analysis
