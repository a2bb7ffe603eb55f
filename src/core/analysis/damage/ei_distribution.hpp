// Per-skill outcome counts of each player's hits on each enemy, for the EI document's per-target
// damage distributions (which join them with the amounts of the skill damage tables).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Per player index: one entry per enemy in ascending actor key. The player's own hits and those
// the minion rule credits to it count.
std::vector<std::vector<report::TargetHitCounts>> compute_ei_distribution(std::span<const evtc::CombatEvent> events,
                                                                          bool new_encoding, const ActorLookups& actors,
                                                                          const TeamContext& team,
                                                                          const evtc::InstanceHistory& history);

}  // namespace tessar::analysis
