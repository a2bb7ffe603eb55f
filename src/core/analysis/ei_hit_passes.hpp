// The EI supplements' per-hit records: the per-target outcome counts, the minions' skills, the
// enemies' skills and the enemies' per-second damage. They read the same damage events as the
// Report's counting passes, so they run in the driver's block loop, while each block and its
// resolved sides are in the cache, instead of crossing the whole table again afterwards.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "analysis/actors/minions.hpp"
#include "analysis/damage/ei_distribution.hpp"
#include "analysis/damage/enemy_distribution.hpp"
#include "analysis/input.hpp"
#include "analysis/options.hpp"
#include "analysis/series/enemy_series.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

struct EiHits {
  std::map<std::uint64_t, report::EnemySeries> enemy_series;                 // with timeseries
  std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> enemy_skills;  // with skill_damage
  std::vector<std::vector<report::MinionEntry>> minions;                      // with skill_damage
  std::vector<std::vector<report::TargetHitCounts>> hit_counts;  // with skill_damage, per player index
};

class EiHitPasses {
 public:
  // Only for a call with timeseries or skill_damage.
  EiHitPasses(const AnalysisInput& in, const AnalysisOptions& options);
  // One block's countable damage events (sort_block_events): the buff applications it leaves out
  // are neither hits nor damage that an enemy deals.
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events);
  EiHits finish() &&;

 private:
  std::optional<EnemySeriesPass> enemy_series_;
  std::optional<EnemyDistributionPass> enemy_skills_;
  std::optional<EiDistributionPass> hit_counts_;
  std::optional<MinionSummary> minions_;
  // The current block's picks, as positions in the event table.
  std::vector<std::uint32_t> hits_, counted_;
};

}  // namespace tessar::analysis
