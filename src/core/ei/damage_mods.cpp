/*
 * Writes the damage-modifier parts of the EI document: the modifier description map and each
 * player's outgoing and incoming modifier uses, overall and per target. Each use becomes an object
 * holding its id and a one-phase array of its figures.
 */
#include "ei/damage_mods.hpp"

#include <string>

#include "ei/number_forms.hpp"

namespace tessar::ei {

using json::Array;
using json::Object;
using json::Value;

namespace {

// {id, damageModifiers: [one phase of figures]} per use.
Value uses(const std::vector<report::ModifierUse>& list) {
  return array_of(list, [](const report::ModifierUse& u) {
    Object figures;
    figures.set("damageGain", whole_or_float(u.damage_gain));
    figures.set("hitCount", count(u.hit_count));
    figures.set("totalDamage", count(u.total_damage));
    figures.set("totalHitCount", count(u.total_hit_count));
    Object o;
    o.set("damageModifiers", one_phase(std::move(figures)));
    o.set("id", signed_int(u.id));
    return Value(std::move(o));
  });
}

}  // namespace

Object damage_mod_map(const std::map<std::int32_t, report::ModifierInfo>& map) {
  // Keys come from id_key, so modifier -58 is written under "d-58".
  return id_map('d', map, [](const report::ModifierInfo& info) {
    Object e;
    e.set("approximate", info.approximate);
    e.set("description", info.description);
    e.set("icon", info.icon);
    e.set("incoming", info.incoming);
    e.set("isCounter", info.is_counter);
    e.set("name", info.name);
    e.set("nonMultiplier", info.non_multiplier);
    e.set("skillBased", info.skill_based);
    return e;
  });
}

void add_damage_mods(Object& o, const report::DamageMods& mods, const Mapping& m) {
  o.set("damageModifiers", uses(mods.outgoing));
  o.set("incomingDamageModifiers", uses(mods.incoming));
  // A target with no entry in the per-target list, found by enemy id, gets an empty array, so the
  // list has one element per target.
  o.set("damageModifiersTarget", per_target_entry(m, mods.per_target, [](const report::TargetModifierUses* u) {
          return u ? uses(u->outgoing) : Value(Array());
        }));
  o.set("incomingDamageModifiersTarget", per_target_entry(m, mods.per_target, [](const report::TargetModifierUses* u) {
          return u ? uses(u->incoming) : Value(Array());
        }));
}

}  // namespace tessar::ei
