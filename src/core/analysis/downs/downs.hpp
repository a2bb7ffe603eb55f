// Downs, kills and deaths, and who contributed what to every down.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "analysis/block_events.hpp"
#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Adds to each player's downs_dealt, kills_dealt, downs_taken and deaths. Appends the event
// positions of every down of a player or an enemy, in event order: the contribution pass starts
// from these instead of scanning the events again.
void compute_downs(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players,
                   std::vector<std::uint32_t>& down_events);

// The players' damage inside enemies' down windows (their downs_contribution.damage), split two
// ways; the outer lists are per player.
struct ContributionDamage {
  std::vector<std::map<std::uint64_t, std::uint64_t>> per_enemy;  // enemy actor key -> damage
  std::vector<std::map<std::uint32_t, std::uint64_t>> per_skill;  // skill id of the hit -> damage
};

// Fills each player's downs_contribution and downed_by.
ContributionDamage compute_contribution(const AnalysisInput& in, std::span<const std::uint32_t> down_events,
                                        PlayerRecords players);

// Adds the down-window damage to a player's per-target records, creating the records of enemies
// it only damaged inside down windows; keeps the list in ascending enemy key.
void add_contribution_damage(std::vector<report::TargetStats>& per_target,
                             const std::map<std::uint64_t, std::uint64_t>& contribution_damage);

}  // namespace tessar::analysis
