/*
 * Turns a parsed fight into a Report. make_encounter copies the fight header, make_player pairs
 * each context player with the analysis record at the same index, make_enemy joins an actor with
 * the analysis maps keyed by its id, and make_timeline repackages the squad series.
 * assemble_report runs them in that order, then copies the warnings and the skill map. The
 * analysis result is consumed: the blocks make_player moves out are left moved-from in its player
 * records.
 */
#include "report/report.hpp"

namespace tessar::report {

namespace {

// Returns a copy of the mapped value, or nullopt when the key is missing. Unlike operator[], a
// missing key is not inserted.
template <class K, class V>
std::optional<V> find_in(const std::map<K, V>& map, const K& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

Encounter make_encounter(const wvw::FightContext& c) {
  Encounter e;
  e.kind = c.kind;
  e.map = c.map;
  e.duration_ms = c.duration_ms;
  e.build = c.build;
  e.revision = c.revision;
  e.recorded_by = c.recorded_by;
  e.teams.reserve(c.teams.size());
  for (const auto& t : c.teams) e.teams.push_back(Team{t.color, t.team_id, t.guid});
  e.markers.reserve(c.markers.size());
  for (const auto& m : c.markers) e.markers.push_back(Marker{m.agent_addr, m.marker, m.time_ms});
  // Copied only when the context has a tick rate; otherwise it stays absent and to_json omits the
  // key.
  if (c.tick_rate) e.tick_rate = TickRate{c.tick_rate->avg, c.tick_rate->min, c.tick_rate->per_second};
  return e;
}

// Identity comes from the context, statistics from the analysis; the flags decide which of the
// optional blocks, computed on every call, are copied out.
PlayerOut make_player(const wvw::PlayerActor& a, analysis::PlayerRecord& r, const AnalysisOptions& options) {
  PlayerOut p;
  p.account = a.account;
  p.character = a.character;
  p.profession = a.profession;
  p.elite_spec = a.elite_spec;
  p.team = a.team;
  p.subgroup = a.subgroup;
  p.in_squad = a.in_squad;
  p.commander = a.commander;
  p.marker = a.marker;
  if (a.commander_tag) p.commander_tag = CommanderTag{a.commander_tag->variant, a.commander_tag->guid};
  p.guild_id = a.guild_id;
  p.damage = std::move(r.damage);
  p.downs_dealt = r.downs_dealt;
  p.kills_dealt = r.kills_dealt;
  p.downs_taken = r.downs_taken;
  p.deaths = r.deaths;
  p.damage_taken = r.damage_taken;
  p.cc = r.cc;
  p.downs_contribution = r.downs_contribution;
  p.downed_by = r.downed_by;
  p.boons = std::move(r.boons);
  p.support = r.support;
  p.healing = std::move(r.healing);
  p.hit_stats = r.hit_stats;
  p.aftercast = r.aftercast;
  p.defenses = r.defenses;
  // A block whose flag is off is neither moved nor written: it stays in the analysis record, and
  // the PlayerOut field keeps its default (absent or empty).
  if (options.skill_damage) {
    p.per_target = std::move(r.per_target);
    p.skill_damage = std::move(r.skill_damage);
  }
  if (options.timeseries) {
    p.per_second = std::move(r.per_second);
    p.dps_targets = std::move(r.dps_targets);
  }
  if (options.rotation) p.rotation = std::move(r.rotation);
  return p;
}

Enemy make_enemy(const wvw::OtherActor& a, const analysis::AnalysisResult& analysis) {
  Enemy e;
  e.id = a.id;
  e.name = a.name;
  e.team = a.team;
  e.is_player = a.is_player;
  e.marker = a.marker;
  e.profession = a.profession;
  e.elite_spec = a.elite_spec;
  e.damage_to_squad = find_in(analysis.enemy_damage_to_squad, a.id);
  e.instance_id = find_in(analysis.actor_instance_ids, a.id);
  return e;
}

Timeline make_timeline(const analysis::SquadTimeline& t) {
  return Timeline{t.resolution_ms, TimelineSeries{t.squad_damage, t.cc_applied, t.downs}};
}

}  // namespace

Report assemble_report(const wvw::FightContext& context, analysis::AnalysisResult analysis,
                       const std::string& version, const AnalysisOptions& options) {
  Report r;
  r.encounter = make_encounter(context);

  r.players.reserve(context.players.size());
  // Players are paired by position, so analysis.players must hold at least as many records as
  // context.players, in the same order.
  for (std::size_t i = 0; i < context.players.size(); ++i) {
    r.players.push_back(make_player(context.players[i], analysis.players[i], options));
  }

  // Only enemies that fought the squad are listed; the EI document instead lists every enemy
  // player of a WvW fight as a target, engaged or not.
  const bool wvw = context.kind == "wvw";
  for (const auto& a : context.others) {
    if (analysis.engaged_enemies.count(a.id)) r.enemies.push_back(make_enemy(a, analysis));
  }
  for (const auto& a : context.others) {
    if (!wvw || a.is_player) r.ei_targets.push_back(make_enemy(a, analysis));
  }

  r.timeline = make_timeline(analysis.timeline);
  r.warnings = analysis.warnings;
  for (const auto& [id, info] : analysis.skill_map) {
    // auto_attack stays absent. The end() hint makes each insert cheap when ids arrive in
    // ascending order, as they do from an ordered map.
    r.skill_map.emplace_hint(r.skill_map.end(), id, SkillInfo{info.name, std::nullopt, info.is_swap, info.can_crit});
  }
  r.schema_version = kSchemaVersion;
  r.tessar_version = version;
  return r;
}

}  // namespace tessar::report
