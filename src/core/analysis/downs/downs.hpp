// Downs, kills and deaths, and who contributed what to every down.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

struct DownsResult {  // per player index
  std::vector<std::uint32_t> downs_dealt;
  std::vector<std::uint32_t> kills_dealt;
  std::vector<std::uint32_t> downs_taken;
  std::vector<std::uint32_t> deaths;
  // Event positions of every down (result 5) of a player or an enemy, in event order: the
  // contribution pass starts from these instead of scanning the events again.
  std::vector<std::uint32_t> down_events;
};
DownsResult compute_downs(const AnalysisInput& in);

struct ContributionResult {  // per player index
  std::vector<report::Contribution> downs_contribution;
  std::vector<report::Contribution> downed_by;
  // Per player: enemy actor key -> the player's damage on that enemy inside its down windows.
  std::vector<std::map<std::uint64_t, std::uint64_t>> contribution_damage;
};
ContributionResult compute_contribution(const AnalysisInput& in, std::span<const std::uint32_t> down_events);

// Adds the down-window damage to a player's per-target records, creating the records of enemies
// it only damaged inside down windows; keeps the list in ascending enemy key.
void add_contribution_damage(std::vector<report::TargetStats>& per_target,
                             const std::map<std::uint64_t, std::uint64_t>& contribution_damage);

}  // namespace tessar::analysis
