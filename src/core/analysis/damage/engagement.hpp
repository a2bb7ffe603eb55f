// Which enemies fought the squad, and how much damage each dealt to it.
#pragma once
#include <cstdint>
#include <map>
#include <set>

#include "analysis/damage/damage.hpp"
#include "analysis/input.hpp"

namespace tessar::analysis {

struct Engagement {
  std::set<std::uint64_t> engaged_enemies;                     // enemy actor keys
  std::map<std::uint64_t, std::uint64_t> enemy_damage_to_squad;  // enemy actor key -> damage
};

// Reads the players' damage per enemy, so it runs after the damage pass.
Engagement find_engagement(const AnalysisInput& in, std::span<const report::PlayerOut> players);

}  // namespace tessar::analysis
