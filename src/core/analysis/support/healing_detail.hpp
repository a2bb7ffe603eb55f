// Per-target, per-skill and per-second healing and barrier of each player, for the EI mapping.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// One entry per player index; absent when the log has no healing add-on records.
std::optional<std::vector<report::PlayerHealingDetail>> healing_detail(std::span<const evtc::CombatEvent> events,
                                                                       const evtc::InstanceHistory& history,
                                                                       const ActorLookups& actors, std::uint64_t duration_ms,
                                                               std::uint64_t log_start);

}  // namespace tessar::analysis
