// Damage accounting: what players dealt (directly and through minions) and took, per skill and
// per enemy, their hit statistics, defenses and per-target records. Every result is indexed by
// player index (see ActorLookups).
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

struct DamageResult {
  std::vector<report::DamageOut> damage;     // per player: total, dps, per_enemy (ascending key)
  std::vector<std::uint64_t> damage_taken;  // per player
};
DamageResult compute_damage(const AnalysisInput& in);

// Outgoing, taken and per-target skill tables per player.
std::vector<report::SkillDamage> compute_skill_damage(const AnalysisInput& in);

std::vector<report::HitStats> compute_hit_stats(const AnalysisInput& in);

struct DefensesResult {
  std::vector<report::Defenses> defenses;      // per player
  std::vector<std::uint64_t> breakbar_dealt;  // per player, kept for the EI mapping
};
DefensesResult compute_defenses(const AnalysisInput& in);

// Per player, one record per enemy actor key in ascending order; downs_contribution_damage is
// left 0 here and added by the contribution pass.
std::vector<std::vector<report::TargetStats>> compute_per_target(const AnalysisInput& in);

}  // namespace tessar::analysis
