// The analysis driver: builds the shared look-ups and runs every pass in a fixed order.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "analysis/instance_history.hpp"
#include "analysis/skill_map.hpp"
#include "evtc/log.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

struct SquadTimeline {
  std::uint64_t resolution_ms = 1000;
  std::vector<std::uint64_t> squad_damage;
  std::vector<std::uint32_t> cc_applied;
  std::vector<std::uint32_t> downs;
};

// What the passes produce for the Report. Later passes add their results here.
struct AnalysisResult {
  SquadTimeline timeline;
  std::vector<std::string> warnings;
  // Enemy actor keys that fought the squad; only these are listed as the Report's enemies.
  std::set<std::uint64_t> engaged_enemies;
  // Per enemy actor key, the damage it dealt to the squad (read by the EI mapping).
  std::map<std::uint64_t, std::uint64_t> enemy_damage_to_squad;
  // Per actor key, the instance id under which the actor was first seen (read by the EI mapping).
  std::map<std::uint64_t, std::uint16_t> actor_instance_ids;
  std::map<std::uint32_t, SkillInfo> skill_map;
};

AnalysisResult analyse(const evtc::ParsedLog& log, const wvw::FightContext& context,
                       const InstanceHistory& history);

}  // namespace tessar::analysis
