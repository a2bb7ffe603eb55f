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

Engagement find_engagement(const AnalysisInput& in, const DamageResult& damage);

}  // namespace tessar::analysis
