// What each enemy dealt to anyone over the fight, second by second, for the EI targets.
#pragma once
#include <cstdint>
#include <map>
#include <span>

#include "analysis/actors/actors.hpp"
#include "evtc/event.hpp"
#include "evtc/instance_history.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Per enemy actor key that dealt damage: cumulative damage and power damage per second. A hit
// of an enemy's minion counts for the enemy.
std::map<std::uint64_t, report::EnemySeries> compute_enemy_series(std::span<const evtc::CombatEvent> events,
                                                                  std::uint64_t duration_ms,
                                                                  const evtc::InstanceHistory& history,
                                                                  const ActorLookups& actors);

}  // namespace tessar::analysis
