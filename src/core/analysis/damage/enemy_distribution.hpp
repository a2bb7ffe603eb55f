// Each enemy's own damage per skill, for the EI targets' damage distributions.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Per enemy actor key: its skills in ascending id. A skill that only blocked, evaded or similar
// outcomes gives has a record with zero statistics.
std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> compute_enemy_distribution(
    std::span<const evtc::CombatEvent> events, bool new_encoding, const ActorLookups& actors);

}  // namespace tessar::analysis
