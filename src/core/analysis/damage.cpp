// STUB: the damage helper replaces this file.
#include "analysis/damage.hpp"

namespace tessar::analysis {

// Returns one default-constructed record per player index, so both vectors line up with
// player_keys and every damage_taken starts at zero.
DamageResult compute_damage(const AnalysisInput& in) {
  const std::size_t n = in.actors.player_keys.size();
  return DamageResult{std::vector<report::DamageOut>(n), std::vector<std::uint64_t>(n)};
}
// One empty skill table per player index.
std::vector<report::SkillDamage> compute_skill_damage(const AnalysisInput& in) {
  return std::vector<report::SkillDamage>(in.actors.player_keys.size());
}
std::vector<report::HitStats> compute_hit_stats(const AnalysisInput& in) {
  return std::vector<report::HitStats>(in.actors.player_keys.size());
}
// Both vectors are sized to the player count and hold default values.
DefensesResult compute_defenses(const AnalysisInput& in) {
  const std::size_t n = in.actors.player_keys.size();
  return DefensesResult{std::vector<report::Defenses>(n), std::vector<std::uint64_t>(n)};
}
// One empty target list per player index.
std::vector<std::vector<report::TargetStats>> compute_per_target(const AnalysisInput& in) {
  return std::vector<std::vector<report::TargetStats>>(in.actors.player_keys.size());
}

}  // namespace tessar::analysis
