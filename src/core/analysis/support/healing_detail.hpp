// Per-target, per-skill and per-second healing and barrier of each player, for the EI mapping.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/support/healing.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// One entry per player index (`players` of them); absent when the log has no healing add-on records.
std::optional<std::vector<report::PlayerHealingDetail>> healing_detail(const HealRecords& heals, std::size_t players,
                                                                       std::uint64_t duration_ms, std::uint64_t log_start);

}  // namespace tessar::analysis
