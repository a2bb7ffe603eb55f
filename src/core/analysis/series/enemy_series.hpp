// What each enemy dealt to anyone over the fight, second by second, for the EI targets.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/damage/damage.hpp"
#include "evtc/event.hpp"
#include "evtc/instance_history.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Reads the events block by block, as the EI supplements' scan hands them out. A hit of an
// enemy's minion counts for the enemy.
class EnemySeriesPass {
 public:
  EnemySeriesPass(std::uint64_t log_start, std::uint64_t duration_ms, const evtc::InstanceHistory& history,
                  const ActorLookups& actors);
  // One block's events of a counted kind (evtc::is_counted_kind) with a foe's iff, in order.
  void scan(std::span<const evtc::CombatEvent* const> hits);
  // Per enemy actor key that dealt damage: cumulative damage and power damage per second.
  std::map<std::uint64_t, report::EnemySeries> finish();

 private:
  std::uint64_t log_start_;
  std::size_t length_;
  const evtc::InstanceHistory& history_;
  const ActorLookups& actors_;
  // Series by enemy rank (one per actor key), so a hit finds its series without a tree walk.
  EnemyRanks ranks_;
  std::vector<report::EnemySeries> by_rank_;
};

}  // namespace tessar::analysis
