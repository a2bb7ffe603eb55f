// The EI document's damage-modifier keys: the damageModMap and each player's modifier figures.
#pragma once
#include <cstdint>
#include <map>

#include "ei/mapping.hpp"
#include "json/value.hpp"
#include "report/records.hpp"

namespace tessar::ei {

json::Object damage_mod_map(const std::map<std::int32_t, report::ModifierInfo>& map);

// damageModifiers, incomingDamageModifiers and their per-target forms.
void add_damage_mods(json::Object& o, const report::DamageMods& mods, const Mapping& m);

}  // namespace tessar::ei
