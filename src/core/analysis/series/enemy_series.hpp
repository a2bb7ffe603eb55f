// What each enemy dealt to anyone over the fight, second by second, for the EI targets.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/damage/damage.hpp"
#include "analysis/input.hpp"
#include "evtc/event.hpp"
#include "evtc/instance_history.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Reads the events block by block, as the driver's block loop hands them out. A hit of an
// enemy's minion counts for the enemy.
class EnemySeriesPass {
 public:
  explicit EnemySeriesPass(const AnalysisInput& in);
  // One block's events of a counted kind (evtc::is_counted_kind) with a foe's iff, as ascending
  // positions in the table.
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> hits);
  // Per enemy actor key that dealt damage: cumulative damage and power damage per second.
  std::map<std::uint64_t, report::EnemySeries> finish();

 private:
  std::uint64_t log_start_;
  std::size_t length_;
  // Series by enemy rank (one per actor key), so a hit finds its series without a tree walk.
  EnemyRanks ranks_;
  std::vector<report::EnemySeries> by_rank_;
};

}  // namespace tessar::analysis
