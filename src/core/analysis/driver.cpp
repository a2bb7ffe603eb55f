#include "analysis/driver.hpp"

#include <algorithm>
#include <optional>

#include "analysis/actors/actors.hpp"
#include "analysis/buffs/boons.hpp"
#include "analysis/buffs/target_conditions.hpp"
#include "analysis/damage/damage.hpp"
#include "analysis/damage/engagement.hpp"
#include "analysis/damage_mods/damage_mods.hpp"
#include "analysis/downs/downs.hpp"
#include "analysis/ei_hit_passes.hpp"
#include "analysis/input.hpp"
#include "analysis/replay/replay_events.hpp"
#include "analysis/series/rotation.hpp"
#include "analysis/series/timeline.hpp"
#include "analysis/series/timeseries.hpp"
#include "analysis/skill_map.hpp"
#include "analysis/support/cc.hpp"
#include "analysis/support/healing.hpp"
#include "analysis/support/support.hpp"
#include "analysis/warnings.hpp"

namespace tessar::analysis {

namespace {

// The EI mapping identifies actors by the instance id under which they first appeared.
std::map<std::uint64_t, std::uint16_t> actor_instance_ids(const wvw::FightContext& context,
                                                          const evtc::InstanceHistory& history) {
  std::map<std::uint64_t, std::uint16_t> ids;
  auto add = [&](std::uint64_t key) {
    if (auto seen = history.first_seen(key)) ids.emplace(key, seen->instance_id);
  };
  for (const auto& p : context.players) add(p.agent_addr);
  for (const auto& o : context.others) add(o.id);
  return ids;
}


}  // namespace

BuffIdSet tracked_buff_ids(const evtc::ParsedLog& log, const wvw::FightContext& context,
                           const AnalysisOptions& options, bool conditions) {
  std::vector<std::uint32_t> ids;
  for (const evtc::BoonRow& b : evtc::kBoons) ids.push_back(b.id);
  if (options.modifiers) {
    const std::vector<std::uint32_t> read = modifier_buff_ids(log, context);
    ids.insert(ids.end(), read.begin(), read.end());
  }
  if (conditions) ids.insert(ids.end(), condition_ids().ids().begin(), condition_ids().ids().end());
  return BuffIdSet(ids);
}

EnemyFindings analyse(const evtc::ParsedLog& log, const wvw::FightContext& context,
                      const evtc::InstanceHistory& history, const AnalysisOptions& options, bool ei,
                      report::Report& report, const BuffIdSet& buff_ids, BuffEventList& buffs,
                      const BoonReader& boon_reader, LogFacts* facts, BoonTimelines* boon_timelines) {
  const std::span<const evtc::CombatEvent> events = log.events;
  // The shared look-ups: actors, the two sides of every event, teams and the minions' hits.
  LogFacts shared;
  shared.actors = build_actor_lookups(context);
  shared.team = build_team_context(events, log.state_changes);
  LargeArray<EventSides> sides = resolve_event_sides(events, shared.actors);
  const std::vector<MinionHit> minion_hits =
      collect_minion_hits(events, sides, shared.actors, shared.team, history);

  const AnalysisInput in = make_analysis_input(log, context, sides, shared.actors, shared.team, history, minion_hits);
  const PlayerRecords players = report.players;

  // The counting passes: damage dealt (direct and through minions) and taken, which enemies
  // fought the squad; downs, kills, downs taken, deaths; crowd control and stun breaks; cleanses,
  // strips, resurrects; hit statistics, defenses and the squad timeline. Each counts on its own,
  // but all read one block of events while it is in the cache: the table crosses memory once.
  DamagePass damage(in);
  EngagementPass engagement_pass(in);
  DefensesPass defenses;
  RotationPass rotation_pass;
  std::optional<TimelinePass> timeline;
  if (!ei) timeline.emplace(in);
  // The flags' passes read the same blocks: per-second series, skill tables and per-target
  // records feed nothing else, so they run only when their blocks are kept.
  std::optional<PlayerSeriesPass> series;
  if (options.timeseries) series.emplace(in);
  std::optional<SkillDamagePass> skill_damage;
  std::optional<PerTargetPass> per_target;
  if (options.skill_damage) {
    skill_damage.emplace(in);
    per_target.emplace(in);
  }
  std::optional<ReplayEventScan> replay_events;
  if (facts && options.replay && ReplayEventScan::sides_agree(context)) replay_events.emplace(context, events);
  std::optional<ActivityScan> activity;
  if (facts && !options.replay) activity.emplace(context.players.size(), events);
  std::optional<EiHitPasses> ei_hits;
  if (facts && (options.skill_damage || options.timeseries)) ei_hits.emplace(in, options);
  std::vector<std::uint32_t> down_events;
  std::vector<std::uint32_t> block_buffer;
  constexpr std::size_t kBlock = 4096;
  for (std::size_t begin = 0; begin < events.size(); begin += kBlock) {
    const EventRange block{begin, std::min(events.size(), begin + kBlock)};
    const BlockEvents sorted = sort_block_events(events, block, block_buffer);
    damage.scan(in, sorted.damage, players);
    engagement_pass.scan(in, sorted.damage);
    compute_downs(in, sorted, players, down_events);
    compute_cc(in, sorted, players);
    compute_support(in, sorted.other, players);
    compute_hit_stats(in, sorted.damage, players);
    defenses.scan(in, sorted, players);
    rotation_pass.scan(in, sorted.other);
    if (timeline) timeline->scan(in, block);
    if (series) series->scan(in, sorted.damage);
    if (skill_damage) {
      skill_damage->scan(in, sorted.damage);
      per_target->scan(in, sorted.damage);
    }
    if (replay_events) replay_events->scan(events, sides, block.begin, block.end);
    if (activity) activity->scan(events, sides, block.begin, block.end);
    if (ei_hits) ei_hits->scan(in, sorted.damage);
  }
  if (replay_events) shared.replay_events = std::move(*replay_events).finish();
  if (activity) shared.activity = activity->finish();
  if (ei_hits) shared.ei_hits = std::move(*ei_hits).finish();
  // Every skill that the players' skill tables or rotations list gets a skill-map entry, whether
  // or not the flags keep those blocks.
  std::set<std::uint32_t> skill_ids = damage.finish(in, players);
  Engagement engagement = engagement_pass.finish(in, players);
  if (timeline) report.timeline = timeline->finish(in);

  ContributionDamage contribution_damage = compute_contribution(in, down_events, players);

  // Healing and barrier: the block exists only for logs with the healing add-on's records.
  shared.heals = collect_heal_records(in);
  compute_healing(shared.heals, players);

  if (series) series->finish(in, players);
  std::vector<std::vector<report::RotationSkill>> rotation = rotation_pass.finish(in);
  for (const auto& skills : rotation) {
    for (const auto& r : skills) skill_ids.insert(r.skill_id);
  }
  report.skill_map = build_skill_map(log.skills, skill_ids);

  if (skill_damage) {
    std::vector<report::SkillDamage> skills = skill_damage->finish();
    std::vector<std::vector<report::TargetStats>> targets = per_target->finish(in);
    for (std::size_t i = 0; i < players.size(); ++i) {
      add_contribution_damage(targets[i], contribution_damage.per_enemy[i]);
      players[i].per_target = std::move(targets[i]);
      players[i].skill_damage = std::move(skills[i]);
      players[i].skill_damage->down_contribution = std::move(contribution_damage.per_skill[i]);
    }
  }
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].aftercast = aftercast_of(rotation[i]);
    if (options.rotation) players[i].rotation = std::move(rotation[i]);
  }

  // The boons read no event sides, and the buff events are the largest lists of a parse: the
  // sides (a quarter of the log image) are released first, and the boons get an input without them.
  LargeArray<EventSides>().swap(sides);
  AnalysisInput without_sides = in;
  without_sides.sides = {};
  buffs = build_buff_events(log, history, buff_ids);
  const bool boon_events = compute_boons(without_sides, buffs, players, boon_reader, boon_timelines);
  report.warnings = build_warnings(log.build, in.new_encoding, boon_events, shared.heals.present);
  if (facts) *facts = std::move(shared);

  return EnemyFindings{std::move(engagement.engaged_enemies), std::move(engagement.enemy_damage_to_squad),
                       actor_instance_ids(context, history)};
}

}  // namespace tessar::analysis
