#include "analysis/ei_supplements.hpp"

#include "analysis/actors/actors.hpp"
#include "analysis/actors/minions.hpp"
#include "analysis/buffs/target_conditions.hpp"
#include "analysis/damage/ei_distribution.hpp"
#include "analysis/damage/enemy_distribution.hpp"
#include "analysis/replay/activity.hpp"
#include "analysis/replay/ei_replay.hpp"
#include "analysis/series/enemy_series.hpp"
#include "analysis/series/health_series.hpp"
#include "analysis/support/healing_detail.hpp"

namespace tessar::analysis {

namespace {

// Per player actor key: what the player's own hits and its minions' did to each enemy.
std::map<std::uint64_t, std::vector<report::TargetHitCounts>> hit_counts(const evtc::ParsedLog& log,
                                                                         const evtc::InstanceHistory& history,
                                                                         const ActorLookups& actors,
                                                                         const TeamContext& team) {
  auto per_player = compute_ei_distribution(log.events, evtc::new_event_encoding(log.build), actors, team, history);
  std::map<std::uint64_t, std::vector<report::TargetHitCounts>> out;
  for (std::size_t i = 0; i < per_player.size(); ++i) {
    if (!per_player[i].empty()) out[actors.player_keys[i]] = std::move(per_player[i]);
  }
  return out;
}

}  // namespace

report::EiSupplements build_ei_supplements(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                           const evtc::InstanceHistory& history, const AnalysisOptions& options,
                                           BuffEventList buffs, const LogFacts& facts) {
  const std::span<const evtc::CombatEvent> events = log.events;
  report::EiSupplements s;
  s.skill_damage = options.skill_damage;
  s.timeseries = options.timeseries;
  // First, so that the buff event list, one of the largest of the call, goes before the others
  // are built.
  if (options.timeseries) s.target_conditions = compute_target_conditions(events, buffs, context);
  buffs = {};
  if (options.replay) {
    ActivityScan activity(context.players.size(), events);
    s.replay = build_ei_replay(events, context, activity);
    s.activity = activity.finish();
  } else {
    s.activity = build_activity_records(events, context);
  }
  if (!options.skill_damage && !options.timeseries) return s;

  const ActorLookups& actors = facts.actors;
  const std::uint64_t log_start = events.empty() ? 0 : events.front().time;
  if (options.timeseries) {
    s.enemy_series = compute_enemy_series(events, context.duration_ms, history, actors);
  }
  if (options.skill_damage) s.enemy_skills = compute_enemy_distribution(events, evtc::new_event_encoding(log.build), actors);
  s.healing_detail = healing_detail(facts.heals, actors.player_keys.size(), context.duration_ms, log_start);
  if (options.skill_damage) {
    s.minions = summarize_minions(log, actors, history);
    s.hit_counts = hit_counts(log, history, actors, facts.team);
  }
  if (options.timeseries) s.health = health_series(events, actors);
  return s;
}

}  // namespace tessar::analysis
