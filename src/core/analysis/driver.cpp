#include "analysis/driver.hpp"

#include <algorithm>

#include "analysis/actors/actors.hpp"
#include "analysis/buffs/boons.hpp"
#include "analysis/support/cc.hpp"
#include "analysis/damage/damage.hpp"
#include "analysis/downs/downs.hpp"
#include "analysis/damage/engagement.hpp"
#include "analysis/support/healing.hpp"
#include "analysis/input.hpp"
#include "analysis/series/rotation.hpp"
#include "analysis/support/support.hpp"
#include "analysis/series/timeline.hpp"
#include "analysis/series/timeseries.hpp"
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

// Every skill id that a player's skill tables or rotation mention gets a skill-map entry.
std::set<std::uint32_t> used_skill_ids(const std::vector<PlayerRecord>& players) {
  std::set<std::uint32_t> ids;
  for (const auto& p : players) {
    for (const auto& s : p.skill_damage.outgoing) ids.insert(s.skill_id);
    for (const auto& s : p.skill_damage.taken) ids.insert(s.skill_id);
    for (const auto& t : p.skill_damage.per_target) {
      for (const auto& s : t.skills) ids.insert(s.skill_id);
    }
    for (const auto& r : p.rotation) ids.insert(r.skill_id);
  }
  return ids;
}

}  // namespace

AnalysisResult analyse(const evtc::ParsedLog& log, const wvw::FightContext& context, const evtc::InstanceHistory& history,
                       const AnalysisOptions& options) {
  const std::span<const evtc::CombatEvent> events = log.events;
  // Step 1 (the instance-id history) is built by the caller, which shares it with the fight context.
  const ActorLookups actors = build_actor_lookups(context);                      // 2
  const std::vector<EventSides> sides = resolve_event_sides(events, actors);
  const TeamContext team = build_team_context(events, log.state_changes);                          // 4
  const std::vector<MinionHit> minion_hits = collect_minion_hits(events, sides, actors, team, history);

  const std::uint64_t log_start = events.empty() ? 0 : events.front().time;
  const AnalysisInput in{log,
                         context,
                         events,
                         sides,
                         actors,
                         team,
                         history,
                         minion_hits,
                         evtc::new_event_encoding(log.build),
                         log_start,
                         context.duration_ms,
                         std::max(1.0, double(context.duration_ms) / 1000.0)};

  AnalysisResult result;
  result.players.resize(context.players.size());
  auto& players = result.players;

  // 3, 5, 6, 7, 8: damage dealt (direct and through minions), collapsed to actors; damage taken.
  DamageResult damage = compute_damage(in);
  Engagement engagement = find_engagement(in, damage);
  result.engaged_enemies = std::move(engagement.engaged_enemies);
  result.enemy_damage_to_squad = std::move(engagement.enemy_damage_to_squad);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].damage = std::move(damage.damage[i]);
    players[i].damage_taken = damage.damage_taken[i];
  }

  // 9: downs, kills, downs taken, deaths.
  const DownsResult downs = compute_downs(in);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].downs_dealt = downs.downs_dealt[i];
    players[i].kills_dealt = downs.kills_dealt[i];
    players[i].downs_taken = downs.downs_taken[i];
    players[i].deaths = downs.deaths[i];
  }

  // 10: crowd control applied and stun breaks.
  std::vector<report::CcOut> cc = compute_cc(in);
  for (std::size_t i = 0; i < players.size(); ++i) players[i].cc = cc[i];

  // 11: cleanses, strips, resurrects.
  std::vector<report::SupportOut> support = compute_support(in);
  for (std::size_t i = 0; i < players.size(); ++i) players[i].support = support[i];

  // 12: downs contribution and downed-by.
  ContributionResult contribution = compute_contribution(in, downs.down_events);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].downs_contribution = contribution.downs_contribution[i];
    players[i].downed_by = contribution.downed_by[i];
  }

  // 13: healing and barrier; the block exists only for logs with the healing add-on's records.
  const HealingResult healing = compute_healing(in);
  if (healing.present) {
    for (std::size_t i = 0; i < players.size(); ++i) players[i].healing = healing.healing[i];
  }

  // 14: skill damage tables.
  std::vector<report::SkillDamage> skills = compute_skill_damage(in);
  for (std::size_t i = 0; i < players.size(); ++i) players[i].skill_damage = std::move(skills[i]);

  // 15: per-second series and per-target rates.
  if (options.timeseries) {
    SeriesResult series = compute_player_series(in);
    for (std::size_t i = 0; i < players.size(); ++i) {
      players[i].per_second = std::move(series.per_second[i]);
      players[i].dps_targets = std::move(series.dps_targets[i]);
    }
  }

  // 16, 17: hit statistics and defenses.
  std::vector<report::HitStats> hit_stats = compute_hit_stats(in);
  DefensesResult defenses = compute_defenses(in);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].hit_stats = hit_stats[i];
    players[i].defenses = defenses.defenses[i];
    players[i].breakbar_dealt = defenses.breakbar_dealt[i];
  }

  // 18: per-target records, with the down-window damage of step 12.
  std::vector<std::vector<report::TargetStats>> per_target = compute_per_target(in);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].per_target = std::move(per_target[i]);
    add_contribution_damage(players[i].per_target, contribution.contribution_damage[i]);
  }

  // 19: rotation and aftercast.
  std::vector<std::vector<report::RotationSkill>> rotation = compute_rotation(in);
  for (std::size_t i = 0; i < players.size(); ++i) {
    players[i].rotation = std::move(rotation[i]);
    players[i].aftercast = aftercast_of(players[i].rotation);
  }

  // 20: squad timeline.
  result.timeline = build_squad_timeline(in);

  // 21 to 23: the boons' buff events, uptime and generation.
  BoonResult boons = compute_boons(in);
  for (std::size_t i = 0; i < players.size(); ++i) players[i].boons = std::move(boons.boons[i]);

  // 24: warnings.
  result.warnings = build_warnings(log.build, in.new_encoding, boons.buff_event_count, healing.present);

  // 25: skill map and actor instance ids.
  result.skill_map = build_skill_map(log.skills, used_skill_ids(players));
  result.actor_instance_ids = actor_instance_ids(context, history);
  return result;
}

}  // namespace tessar::analysis
