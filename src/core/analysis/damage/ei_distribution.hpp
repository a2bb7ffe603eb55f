// Per-skill outcome counts of each player's hits on each enemy, for the EI document's per-target
// damage distributions (which join them with the amounts of the skill damage tables).
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/damage/damage.hpp"
#include "analysis/input.hpp"
#include "report/ei_supplements.hpp"
#include "util/keyed_values.hpp"

namespace tessar::analysis {

// Reads the hits block by block, as the driver's block loop hands them out. The player's own hits
// and those the minion rule credits to it count.
class EiDistributionPass {
 public:
  explicit EiDistributionPass(const AnalysisInput& in);
  // One block's events that evtc::is_distribution_hit keeps, as ascending positions in the table.
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> hits);
  // Per player index: one entry per enemy in ascending actor key.
  std::vector<std::vector<report::TargetHitCounts>> finish() const;

 private:
  bool new_encoding_;
  std::size_t players_;
  EnemyRanks ranks_;
  PairNumbers pairs_;
  KeyedValues<report::SkillHitCounts> counts_;  // (pair number, skill)
  std::vector<Keyed<evtc::CombatEvent>> pending_;  // the current block's hits
};

}  // namespace tessar::analysis
