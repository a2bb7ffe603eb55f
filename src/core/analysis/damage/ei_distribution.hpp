// Per-skill outcome counts of each player's hits on each enemy, for the EI document's per-target
// damage distributions (which join them with the amounts of the skill damage tables).
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/input.hpp"

namespace tessar::analysis {

struct DistributionCounts {
  std::uint32_t skill_id = 0;
  std::uint32_t hits = 0;       // every counted event except direct interrupts, kills and downs
  std::uint32_t connected = 0;  // outcome hit
  std::uint32_t glance = 0;     // connected and glancing
  std::uint32_t blocked = 0;
  std::uint32_t evaded = 0;
  std::uint32_t interrupted = 0;
  std::uint32_t invulnerable = 0;
  std::uint32_t missed = 0;
  bool indirect = false;  // some buff-damage event was seen
};

struct TargetDistribution {
  std::uint64_t enemy_id = 0;                // enemy actor key
  std::vector<DistributionCounts> skills;    // ascending skill id
};

// Per player index: one entry per enemy in ascending actor key. The player's own hits and those
// the minion rule credits to it count.
std::vector<std::vector<TargetDistribution>> compute_ei_distribution(const AnalysisInput& in);

}  // namespace tessar::analysis
