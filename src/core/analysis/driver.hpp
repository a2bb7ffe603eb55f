// The analysis driver: builds the shared look-ups and runs every pass in a fixed order.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "evtc/instance_history.hpp"
#include "analysis/options.hpp"
#include "analysis/skill_map.hpp"
#include "evtc/log.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

struct SquadTimeline {
  std::uint64_t resolution_ms = 1000;
  std::vector<std::uint64_t> squad_damage;
  std::vector<std::uint32_t> cc_applied;
  std::vector<std::uint32_t> downs;
};

// Everything the passes found for one player actor. The optional blocks are computed on every
// call; the Report copies them only when a flag asks for them.
struct PlayerRecord {
  report::DamageOut damage;
  std::uint32_t downs_dealt = 0;
  std::uint32_t kills_dealt = 0;
  std::uint32_t downs_taken = 0;
  std::uint32_t deaths = 0;
  std::uint64_t damage_taken = 0;
  report::CcOut cc;
  report::Contribution downs_contribution;
  report::Contribution downed_by;
  std::vector<report::BoonOut> boons;
  report::SupportOut support;
  std::optional<report::HealingOut> healing;
  std::vector<report::TargetStats> per_target;
  report::SkillDamage skill_damage;
  report::PerSecond per_second;
  std::vector<report::DpsTarget> dps_targets;
  report::HitStats hit_stats;
  report::Defenses defenses;
  std::vector<report::RotationSkill> rotation;
  report::Aftercast aftercast;
  std::uint64_t breakbar_dealt = 0;  // kept for the EI mapping
};

struct AnalysisResult {
  std::vector<PlayerRecord> players;  // one per player actor, in the fight context's order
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

// The per-second series are large and feed nothing else, so they are built only when the
// timeseries flag asks for them; every other pass always runs.
AnalysisResult analyse(const evtc::ParsedLog& log, const wvw::FightContext& context, const evtc::InstanceHistory& history,
                       const AnalysisOptions& options);

}  // namespace tessar::analysis
