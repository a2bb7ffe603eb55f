// Each enemy's own damage per skill, for the EI targets' damage distributions.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/damage/damage.hpp"
#include "analysis/input.hpp"
#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"
#include "util/keyed_values.hpp"

namespace tessar::analysis {

// Reads the events block by block, as the driver's block loop hands them out.
class EnemyDistributionPass {
 public:
  explicit EnemyDistributionPass(const AnalysisInput& in)
      : new_encoding_(in.new_encoding), ranks_(rank_enemies(in.actors)) {}
  // One block's events of a counted kind (evtc::is_counted_kind) with a foe's iff, as ascending
  // positions in the table.
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> hits);
  // Per enemy actor key: its skills in ascending id. A skill that only blocked, evaded or similar
  // outcomes gives has a record with zero statistics.
  std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> finish() const;

 private:
  bool new_encoding_;
  EnemyRanks ranks_;
  // Records by (enemy rank, skill) in a flat table: a hit costs one hash probe, not two tree walks.
  KeyedValues<report::EnemySkillDamage> skills_;
  std::vector<Keyed<evtc::CombatEvent>> pending_;  // the current block's records to update
};

}  // namespace tessar::analysis
