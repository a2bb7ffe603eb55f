#include "analysis/ei_supplements.hpp"

#include "analysis/buffs/target_conditions.hpp"
#include "analysis/replay/ei_replay.hpp"
#include "analysis/series/health_series.hpp"
#include "analysis/support/healing_detail.hpp"

namespace tessar::analysis {

report::EiSupplements build_ei_supplements(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                           const AnalysisOptions& options, BuffEventList buffs, LogFacts& facts) {
  const std::span<const evtc::CombatEvent> events = log.events;
  const ActorLookups& actors = facts.actors;
  report::EiSupplements s;
  s.skill_damage = options.skill_damage;
  s.timeseries = options.timeseries;
  // First, so that the buff event list, one of the largest of the call, goes before the others
  // are built.
  if (options.timeseries) s.target_conditions = compute_target_conditions(events, buffs, context);
  buffs = {};
  if (options.replay) {
    s.replay = build_ei_replay(events, log.state_changes, context, std::move(facts.replay_events), s.activity);
  } else {
    s.activity = std::move(facts.activity);
  }
  if (!options.skill_damage && !options.timeseries) return s;

  const std::uint64_t log_start = events.empty() ? 0 : events.front().time;
  s.healing_detail = healing_detail(facts.heals, actors.player_keys.size(), context.duration_ms, log_start);
  if (options.timeseries) s.health = health_series(log, actors);

  EiHits& hits = facts.ei_hits;
  if (options.timeseries) s.enemy_series = std::move(hits.enemy_series);
  if (options.skill_damage) {
    s.enemy_skills = std::move(hits.enemy_skills);
    s.minions = std::move(hits.minions);
    // Per player actor key: what the player's own hits and its minions' did to each enemy.
    s.hit_counts.emplace();
    for (std::size_t i = 0; i < hits.hit_counts.size(); ++i) {
      if (!hits.hit_counts[i].empty()) (*s.hit_counts)[actors.player_keys[i]] = std::move(hits.hit_counts[i]);
    }
  }
  return s;
}

}  // namespace tessar::analysis
