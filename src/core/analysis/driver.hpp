// The analysis driver: builds the shared look-ups and runs every pass in a fixed order.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "analysis/instance_history.hpp"
#include "evtc/log.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

struct SquadTimeline {
  std::uint64_t resolution_ms = 1000;
  std::vector<std::uint64_t> squad_damage;
  std::vector<std::uint32_t> cc_applied;
  std::vector<std::uint32_t> downs;
};

struct SkillInfo {
  std::string name;
  bool is_swap = false;
  bool can_crit = true;
};

// What the passes produce for the Report. Later passes add their results here.
struct AnalysisResult {
  SquadTimeline timeline;
  std::vector<std::string> warnings;
  std::map<std::uint32_t, SkillInfo> skill_map;
};

AnalysisResult analyse(const evtc::ParsedLog& log, const wvw::FightContext& context,
                       const InstanceHistory& history);

}  // namespace tessar::analysis
