// Per-target, per-skill and per-second healing and barrier of each player, for the EI mapping.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/event.hpp"

namespace tessar::analysis {

struct HealSkillStats {
  std::uint32_t skill_id = 0;
  std::uint64_t total = 0;
  std::uint64_t downed_total = 0;  // always 0 for barrier
  std::uint64_t min = 0;
  std::uint64_t max = 0;
  std::uint32_t hits = 0;
  bool indirect = false;  // at least one contributing event was a heal over time
};

struct TargetHealing {
  std::uint64_t total = 0;
  std::uint64_t downed_total = 0;
};

struct PlayerHealingDetail {
  std::vector<TargetHealing> healing_per_target;  // per player index
  std::vector<std::uint64_t> barrier_per_target;  // per player index
  std::vector<HealSkillStats> healing_per_skill;  // ascending skill id
  std::vector<HealSkillStats> barrier_per_skill;  // ascending skill id
  std::vector<std::uint64_t> healing_per_second;  // running sum, one value per second
};

// One entry per player index; absent when the log has no healing add-on records.
std::optional<std::vector<PlayerHealingDetail>> healing_detail(std::span<const evtc::CombatEvent> events,
                                                               const evtc::InstanceHistory& history,
                                                               const ActorLookups& actors, std::uint64_t duration_ms,
                                                               std::uint64_t log_start);

}  // namespace tessar::analysis
