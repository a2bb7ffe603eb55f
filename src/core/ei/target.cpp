// The EI target objects: one per entry of the EI target list, in its order.
#include "ei/mapping.hpp"
#include "ei/number_forms.hpp"

namespace tessar::ei {

using json::Array;
using json::Object;
using json::Value;

namespace {

// The elite specialisation when there is one, else the profession, else null.
Value profession_of(const report::Enemy& t) {
  // An empty string counts as absent, so an empty elite spec falls back to the profession, and
  // with both empty or missing the key is JSON null.
  if (t.elite_spec && !t.elite_spec->empty()) return *t.elite_spec;
  if (t.profession && !t.profession->empty()) return *t.profession;
  return Value();
}

// The target's own hits: the hit count is written as connectedHits, and no outcome counts are
// added.
Value own_distribution(const std::vector<report::EnemySkillDamage>& skills) {
  return array_of(skills, [](const report::EnemySkillDamage& k) {
    Object o;
    o.set("connectedHits", count(k.hits));
    o.set("crit", count(k.crit));
    o.set("flank", count(k.flank));
    o.set("id", count(k.skill_id));
    o.set("max", count(k.max));
    o.set("min", count(k.min));
    o.set("totalDamage", count(k.total));
    return Value(std::move(o));
  });
}

// The conditions the target carried, per applying player.
Value condition_buffs(const report::Enemy& t, const Mapping& m) {
  Array a;
  const auto* conditions = find_key(m.supplements.target_conditions, t.id);
  // A target with no condition record gets an empty array.
  if (!conditions) return a;
  for (const auto& [condition, states] : *conditions) {
    Object sources;
    for (const auto& [name, series] : states.by_source) sources.set(name, step_pairs(series));
    Object o;
    o.set("id", count(condition));
    o.set("statesPerSource", std::move(sources));
    a.push_back(std::move(o));
  }
  return a;
}

}  // namespace

Value target_object(const report::Enemy& t, const report::ReplayRecord* replay_record, const Mapping& m) {
  Object o;
  // A target with no recorded damage to the squad shows 0; dps divides by the encounter duration,
  // which Source makes at least one second.
  const std::uint64_t damage = t.damage_to_squad.value_or(0);
  Object dps;
  dps.set("damage", count(damage));
  dps.set("dps", rounded(double(damage) / m.duration_s));
  o.set("dpsAll", one_phase(std::move(dps)));
  o.set("enemyPlayer", t.is_player);
  o.set("id", count(t.id));
  o.set("isFake", false);
  o.set("name", t.name);
  o.set("profession", profession_of(t));
  o.set("teamID", count(m.team_id(t.team)));
  if (t.instance_id) o.set("instanceID", count(*t.instance_id));
  // to_ei_json gives a record only to player targets, and only when the record count matches, so
  // other targets have no combatReplayData key.
  if (replay_record) {
    Object replay;
    replay.set("dead", span_pairs(replay_record->dead_intervals));
    replay.set("down", span_pairs(replay_record->down_intervals));
    replay.set("end", signed_int(replay_record->end_ms));
    replay.set("start", signed_int(replay_record->start_ms));
    add_replay_track(replay, *replay_record, t.profession.value_or(""), t.elite_spec.value_or(""));
    o.set("combatReplayData", std::move(replay));
  }

  const report::EnemySeries* series = find_key(m.supplements.enemy_series, t.id);
  // Without its own series a target gets m.series_length zeros, the length to_ei_json takes from
  // the first enemy series or else the first player's per-second damage.
  o.set("damage1S", one_phase(series ? Value(json::UIntArray{series->damage}) : zeros(m.series_length)));
  o.set("powerDamage1S", one_phase(series ? Value(json::UIntArray{series->power_damage}) : zeros(m.series_length)));
  const std::vector<report::EnemySkillDamage>* skills = find_key(m.supplements.enemy_skills, t.id);
  o.set("totalDamageDist", one_phase(skills ? own_distribution(*skills) : Value(Array())));
  o.set("buffs", condition_buffs(t, m));
  return o;
}

}  // namespace tessar::ei
