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
  if (t.elite_spec && !t.elite_spec->empty()) return *t.elite_spec;
  if (t.profession && !t.profession->empty()) return *t.profession;
  return Value();
}

// The conditions the target carried, per applying player.
Value condition_buffs(const report::Enemy& t, const Mapping& m) {
  Array a;
  if (!m.supplements.target_conditions) return a;
  const auto it = m.supplements.target_conditions->find(t.id);
  if (it == m.supplements.target_conditions->end()) return a;
  for (const auto& [condition, states] : it->second) {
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

Value target_object(const report::Enemy& t, const Mapping& m) {
  Object o;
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

  o.set("damage1S", one_phase(zeros(m.series_length)));
  o.set("powerDamage1S", one_phase(zeros(m.series_length)));
  o.set("totalDamageDist", one_phase(Array()));
  o.set("buffs", condition_buffs(t, m));
  return o;
}

}  // namespace tessar::ei
