#include "analysis/ei_supplements.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "analysis/actors/minions.hpp"
#include "analysis/buffs/target_conditions.hpp"
#include "analysis/damage/ei_distribution.hpp"
#include "analysis/damage/enemy_distribution.hpp"
#include "analysis/replay/activity.hpp"
#include "analysis/replay/ei_replay.hpp"
#include "analysis/series/enemy_series.hpp"
#include "analysis/series/health_series.hpp"
#include "analysis/support/healing_detail.hpp"
#include "evtc/classify.hpp"

namespace tessar::analysis {

report::EiSupplements build_ei_supplements(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                           const evtc::InstanceHistory& history, const AnalysisOptions& options,
                                           BuffEventList buffs, const LogFacts& facts) {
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
    s.replay = build_ei_replay(events, log.state_changes, context, facts.replay_events, s.activity);
  } else {
    s.activity = build_activity_records(events, actors.player_alias, actors.player_keys.size());
  }
  if (!options.skill_damage && !options.timeseries) return s;

  const bool new_encoding = evtc::new_event_encoding(log.build);
  const std::uint64_t log_start = events.empty() ? 0 : events.front().time;
  s.healing_detail = healing_detail(facts.heals, actors.player_keys.size(), context.duration_ms, log_start);
  if (options.timeseries) s.health = health_series(log, actors);

  // The per-hit supplements read the same damage events: all of them read one block of events
  // while it is in the cache, so the table crosses memory once.
  std::optional<EnemySeriesPass> enemy_series;
  if (options.timeseries) enemy_series.emplace(log_start, context.duration_ms, history, actors);
  std::optional<EnemyDistributionPass> enemy_skills;
  std::optional<EiDistributionPass> hit_counts;
  std::optional<MinionSummary> minions;
  if (options.skill_damage) {
    enemy_skills.emplace(new_encoding, actors);
    hit_counts.emplace(new_encoding, actors, facts.team, history);
    minions.emplace(log, actors, history);
  }
  // Each block's events are sorted out once for all the passes, without a branch per event: the
  // kinds come in no order, and a test in each pass was a mispredicted branch in each. Every event
  // is written to both lists; only one that belongs advances its list's end.
  constexpr std::size_t kBlock = 4096;
  std::vector<const evtc::CombatEvent*> hits(kBlock), counted(kBlock);
  for (std::size_t begin = 0; begin < events.size(); begin += kBlock) {
    const std::span<const evtc::CombatEvent> block = events.subspan(begin, std::min(kBlock, events.size() - begin));
    std::size_t n_hits = 0, n_counted = 0;
    for (const evtc::CombatEvent& e : block) {
      hits[n_hits] = &e;
      n_hits += evtc::is_distribution_hit(e, new_encoding);
      counted[n_counted] = &e;
      n_counted += evtc::is_counted_kind(e) & (e.iff != 0);
    }
    const std::span<const evtc::CombatEvent* const> block_hits(hits.data(), n_hits), block_counted(counted.data(), n_counted);
    if (enemy_series) enemy_series->scan(block_counted);
    if (options.skill_damage) {
      enemy_skills->scan(block_counted);
      hit_counts->scan(block_hits);
      minions->scan(block_hits);
    }
  }
  if (enemy_series) s.enemy_series = enemy_series->finish();
  if (options.skill_damage) {
    s.enemy_skills = enemy_skills->finish();
    s.minions = minions->finish();
    // Per player actor key: what the player's own hits and its minions' did to each enemy.
    std::vector<std::vector<report::TargetHitCounts>> per_player = hit_counts->finish();
    s.hit_counts.emplace();
    for (std::size_t i = 0; i < per_player.size(); ++i) {
      if (!per_player[i].empty()) (*s.hit_counts)[actors.player_keys[i]] = std::move(per_player[i]);
    }
  }
  return s;
}

}  // namespace tessar::analysis
