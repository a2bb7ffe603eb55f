// Conversion of the Report records to the value tree. One function per record, keys in the
// records' declaration order (the tree sorts them), with the omission rule of each key beside it.
#include <cmath>
#include <string>

#include "report/to_json.hpp"

namespace tessar::report {

using json::Array;
using json::Object;
using json::Value;

// ---- shapes that repeat ----

// The value tree has no NaN or infinity; such a number is written as null.
static Value number(double d) { return std::isfinite(d) ? Value(d) : Value(); }

// Scalar overloads used by the templates below. A double always goes through number, so NaN or
// infinity becomes null wherever a double field or list element is written.
static Value to_value(bool v) { return v; }
static Value to_value(double v) { return number(v); }
static Value to_value(const std::string& v) { return v; }

// Converts element by element in vector order, and the to_value overload is picked by the element
// type. An empty vector gives an empty array, not an omitted key.
template <class T>
static Array list_of(const std::vector<T>& items) {
  Array a;
  a.reserve(items.size());
  for (const auto& item : items) a.push_back(to_value(item));
  return a;
}

// Series of unsigned counts and sums go into the tree packed.
static Value list_of(const std::vector<std::uint64_t>& items) { return json::UIntArray{items}; }
// Widened to 64 bits so both count widths share the packed form. As a non-template exact match,
// this overload wins over the generic list_of for uint32 vectors.
static Value list_of(const std::vector<std::uint32_t>& items) {
  return json::UIntArray{std::vector<std::uint64_t>(items.begin(), items.end())};
}

// Runs stay compressed in the tree as (value, count) pairs. Example: runs {(0, 40), (1200, 20)}
// stand for 60 seconds, 40 zeros then 20 values of 1200.
static Value list_of(const RunSeries& series) {
  json::UIntRuns out;
  out.runs.reserve(series.runs.size());
  for (const RunSeries::Run& r : series.runs) out.runs.emplace_back(r.value, r.count);
  return out;
}

// Lets a vector appear wherever to_value is called: inside an optional (per_target, rotation) or
// as a map value. Through list_of it reaches the packed forms for unsigned series.
template <class T>
static Value to_value(const std::vector<T>& items) { return list_of(items); }

// "omitted when absent"
template <class T>
static void set_optional(Object& o, json::Key key, const std::optional<T>& v) {
  // An absent value leaves the key out entirely, not null. Example: a Team without a guid has no
  // "guid" key.
  if (v) o.set(std::move(key), to_value(*v));
}

// "omitted when empty"
template <class T>
static void set_nonempty(Object& o, json::Key key, const std::vector<T>& items) {
  // An empty vector leaves the key out rather than writing []. This is used for warnings and
  // dps_targets only; other lists are always written.
  if (!items.empty()) o.set(std::move(key), list_of(items));
}

// Maps keyed by a number become objects keyed by its decimal text (with a sign when negative).
template <class K, class V>
static Object keyed_by_id(const std::map<K, V>& map) {
  // Each id becomes its std::to_string text. Example: 4001 becomes "4001" and an incoming modifier
  // id -3 becomes "-3".
  Object o;
  for (const auto& [id, v] : map) o.set(std::to_string(id), to_value(v));
  return o;
}

// ---- encounter ----

static Value to_value(const Team& t) {
  Object o;
  o.set("color", t.color);
  o.set("team_id", t.team_id);
  set_optional(o, "guid", t.guid);
  return o;
}

static Value to_value(const Marker& m) {
  Object o;
  o.set("agent_addr", m.agent_addr);
  o.set("marker", m.marker);
  o.set("time_ms", m.time_ms);
  return o;
}

// avg and min go through number, and per_second is a vector of doubles, so each element also goes
// through number.
static Value to_value(const TickRate& t) {
  Object o;
  o.set("avg", number(t.avg));
  o.set("min", number(t.min));
  o.set("per_second", list_of(t.per_second));
  return o;
}

static Value to_value(const Encounter& e) {
  Object o;
  o.set("kind", e.kind);
  o.set("map", e.map);
  o.set("duration_ms", e.duration_ms);
  o.set("build", e.build);
  o.set("revision", e.revision);
  // Unlike the other optional fields, recorded_by keeps its key when absent and is written as
  // null.
  o.set("recorded_by", e.recorded_by ? Value(*e.recorded_by) : Value());  // null when absent
  o.set("teams", list_of(e.teams));
  o.set("markers", list_of(e.markers));
  set_optional(o, "tick_rate", e.tick_rate);
  // Always written, even when 0.
  o.set("encounter_id", e.encounter_id);
  // Written only when the log has a start event; otherwise the key is left out.
  if (e.start_unix) o.set("start_unix", *e.start_unix);
  return o;
}

// ---- timeline and skill map ----

static Value to_value(const TimelineSeries& s) {
  Object o;
  o.set("squad_damage", list_of(s.squad_damage));
  o.set("cc_applied", list_of(s.cc_applied));
  o.set("downs", list_of(s.downs));
  return o;
}

// The series go into the packed unsigned form through the uint64 and uint32 list_of overloads.
static Value to_value(const Timeline& t) {
  Object o;
  o.set("resolution_ms", t.resolution_ms);
  o.set("per_second", to_value(t.per_second));
  return o;
}

static Value to_value(const SkillInfo& s) {
  Object o;
  o.set("name", s.name);
  // auto_attack is never set by assemble_report, so this key is left out in those reports.
  set_optional(o, "auto_attack", s.auto_attack);
  o.set("is_swap", s.is_swap);
  o.set("can_crit", s.can_crit);
  return o;
}

// ---- player blocks ----

static Value to_value(const CommanderTag& t) {
  Object o;
  o.set("variant", t.variant);
  o.set("guid", t.guid);
  return o;
}

static Value to_value(const EnemyDamage& d) {
  Object o;
  o.set("enemy_id", d.enemy_id);
  o.set("total", d.total);
  return o;
}

static Value to_value(const DamageOut& d) {
  Object o;
  o.set("total", d.total);
  // dps goes through number, so a non-finite value (for example from a zero-length division) is
  // written as null.
  o.set("dps", number(d.dps));
  o.set("per_enemy", list_of(d.per_enemy));
  return o;
}

static Value to_value(const CcOut& c) {
  Object o;
  o.set("applied_total", c.applied_total);
  o.set("applied_duration_ms", c.applied_duration_ms);
  o.set("stun_breaks", c.stun_breaks);
  o.set("removed_stun_duration_ms", c.removed_stun_duration_ms);
  return o;
}

static Value to_value(const Contribution& c) {
  Object o;
  o.set("damage", c.damage);
  o.set("cc", c.cc);
  o.set("strips", c.strips);
  o.set("movement_impairing", c.movement_impairing);
  return o;
}

static Value to_value(const Generation& g) {
  Object o;
  // The three percentages always keep their keys; a non-finite value becomes null.
  o.set("self_pct", number(g.self_pct));
  o.set("group_pct", number(g.group_pct));
  o.set("squad_pct", number(g.squad_pct));
  // Nothing wasted is left out; a NaN is not 0.0 and stays, written as null.
  if (g.self_wasted != 0.0) o.set("self_wasted", number(g.self_wasted));
  if (g.group_wasted != 0.0) o.set("group_wasted", number(g.group_wasted));
  if (g.squad_wasted != 0.0) o.set("squad_wasted", number(g.squad_wasted));
  return o;
}

static Value to_value(const BoonOut& b) {
  Object o;
  o.set("id", b.id);
  o.set("name", b.name);
  o.set("presence_pct", number(b.presence_pct));
  // avg_stacks is an optional double, so when present it goes through to_value(double) and number.
  set_optional(o, "avg_stacks", b.avg_stacks);
  o.set("generation", to_value(b.generation));
  return o;
}

static Value to_value(const SupportOut& s) {
  Object o;
  o.set("cleanses", s.cleanses);
  o.set("cleanses_self", s.cleanses_self);
  o.set("strips", s.strips);
  o.set("strips_duration_ms", s.strips_duration_ms);
  o.set("resurrects", s.resurrects);
  return o;
}

static Value to_value(const HitStats& h) {
  Object o;
  o.set("crit_count", h.crit_count);
  o.set("crit_damage", h.crit_damage);
  o.set("flank_count", h.flank_count);
  o.set("glance_count", h.glance_count);
  o.set("moving_count", h.moving_count);
  o.set("connected_count", h.connected_count);
  o.set("connected_damage", h.connected_damage);
  o.set("direct_count", h.direct_count);
  o.set("direct_damage", h.direct_damage);
  o.set("condition_count", h.condition_count);
  o.set("condition_damage", h.condition_damage);
  o.set("critable_direct_count", h.critable_direct_count);
  o.set("against_downed_count", h.against_downed_count);
  o.set("against_downed_damage", h.against_downed_damage);
  o.set("life_leech_count", h.life_leech_count);
  o.set("life_leech_damage", h.life_leech_damage);
  o.set("above90_power_count", h.above90_power_count);
  o.set("above90_power_damage", h.above90_power_damage);
  o.set("above90_condition_count", h.above90_condition_count);
  o.set("above90_condition_damage", h.above90_condition_damage);
  return o;
}

static Value to_value(const Aftercast& a) {
  Object o;
  o.set("saved_count", a.saved_count);
  o.set("saved_ms", a.saved_ms);
  o.set("wasted_count", a.wasted_count);
  o.set("wasted_ms", a.wasted_ms);
  return o;
}

static Value to_value(const Defenses& d) {
  Object o;
  o.set("blocked_count", d.blocked_count);
  o.set("evaded_count", d.evaded_count);
  o.set("dodge_count", d.dodge_count);
  o.set("missed_count", d.missed_count);
  o.set("interrupted_count", d.interrupted_count);
  o.set("invulned_count", d.invulned_count);
  o.set("strike_count", d.strike_count);
  o.set("strike_damage", d.strike_damage);
  o.set("power_count", d.power_count);
  o.set("power_damage", d.power_damage);
  o.set("condition_count", d.condition_count);
  o.set("condition_damage", d.condition_damage);
  o.set("life_leech_count", d.life_leech_count);
  o.set("life_leech_damage", d.life_leech_damage);
  o.set("barrier_count", d.barrier_count);
  o.set("barrier_damage", d.barrier_damage);
  o.set("breakbar_count", d.breakbar_count);
  o.set("breakbar_damage", d.breakbar_damage);
  o.set("received_cc_count", d.received_cc_count);
  o.set("received_cc_duration_ms", d.received_cc_duration_ms);
  o.set("boon_strips_taken", d.boon_strips_taken);
  o.set("boon_strips_taken_duration_ms", d.boon_strips_taken_duration_ms);
  return o;
}

// ---- optional player blocks ----

static Value to_value(const TargetStats& t) {
  Object o;
  o.set("enemy_id", t.enemy_id);
  o.set("connected_hits", t.connected_hits);
  o.set("connected_damage", t.connected_damage);
  o.set("against_downed_count", t.against_downed_count);
  o.set("downed", t.downed);
  o.set("killed", t.killed);
  o.set("interrupts", t.interrupts);
  o.set("downs_contribution_damage", t.downs_contribution_damage);
  return o;
}

static Value to_value(const HealingOut& h) {
  Object o;
  o.set("healing_out_total", h.healing_out_total);
  o.set("healing_out_allies", h.healing_out_allies);
  o.set("healing_out_self", h.healing_out_self);
  o.set("barrier_out", h.barrier_out);
  o.set("downed_healing_out", h.downed_healing_out);
  return o;
}

// Skill records and casts come by the ten thousand: their keys are set in sorted order, so the
// tree appends each one instead of moving the others.
static Value to_value(const SkillDamageEntry& e) {
  // Keys in alphabetical order, not declaration order. A new key should take its alphabetical
  // position to keep appends cheap.
  Object o;
  o.set("crit_hits", e.crit_hits);
  o.set("flank_hits", e.flank_hits);
  o.set("hits", e.hits);
  o.set("max", e.max);
  o.set("min", e.min);
  o.set("skill_id", e.skill_id);
  o.set("total", e.total);
  return o;
}

static Value to_value(const TargetSkills& t) {
  Object o;
  o.set("enemy_id", t.enemy_id);
  o.set("skills", list_of(t.skills));
  return o;
}

static Value to_value(const SkillDamage& d) {
  Object o;
  o.set("outgoing", list_of(d.outgoing));
  o.set("taken", list_of(d.taken));
  o.set("per_target", list_of(d.per_target));
  return o;
}

static Value to_value(const TargetSeries& t) {
  Object o;
  o.set("enemy_id", t.enemy_id);
  o.set("damage", list_of(t.damage));
  o.set("power_damage", list_of(t.power_damage));
  return o;
}

static Value to_value(const PerSecond& p) {
  Object o;
  o.set("damage", list_of(p.damage));
  o.set("damage_taken", list_of(p.damage_taken));
  o.set("power_damage_taken", list_of(p.power_damage_taken));
  o.set("per_target", list_of(p.per_target));
  return o;
}

static Value to_value(const DpsTarget& d) {
  Object o;
  o.set("enemy_id", d.enemy_id);
  o.set("damage", d.damage);
  o.set("dps", number(d.dps));
  return o;
}

// The outcome and the unfinished mark stay out of the tree: they only feed the aftercast sums.
static Value to_value(const Cast& c) {
  // Also alphabetical: cast_time_ms, duration_ms, quickness, time_gained_ms. quickness goes
  // through number.
  Object o;
  o.set("cast_time_ms", c.cast_time_ms);
  o.set("duration_ms", c.duration_ms);
  o.set("quickness", number(c.quickness));
  o.set("time_gained_ms", c.time_gained_ms);
  return o;
}

static Value to_value(const RotationSkill& r) {
  Object o;
  o.set("skill_id", r.skill_id);
  o.set("casts", list_of(r.casts));
  return o;
}

static Value to_value(const ModifierUse& m) {
  Object o;
  // Widened to a signed 64-bit value so that the negative ids of incoming modifiers keep their
  // sign.
  o.set("id", std::int64_t(m.id));
  o.set("hit_count", m.hit_count);
  o.set("total_hit_count", m.total_hit_count);
  // damage_gain goes through number, so a non-finite gain is written as null.
  o.set("damage_gain", number(m.damage_gain));
  o.set("total_damage", m.total_damage);
  return o;
}

// The per-enemy figures stay out of the tree: only the EI mapping reads them.
static Value to_value(const DamageMods& d) {
  Object o;
  o.set("outgoing", list_of(d.outgoing));
  o.set("incoming", list_of(d.incoming));
  return o;
}

// actor_key, instance_id and breakbar_dealt are not written. The optional blocks drop their keys
// when absent, and dps_targets drops its key when empty.
static Value to_value(const PlayerOut& p) {
  Object o;
  o.set("account", p.account);
  o.set("character", p.character);
  o.set("profession", p.profession);
  o.set("elite_spec", p.elite_spec);
  o.set("team", p.team);
  o.set("subgroup", p.subgroup);
  o.set("in_squad", p.in_squad);
  o.set("commander", p.commander);
  set_optional(o, "marker", p.marker);
  set_optional(o, "commander_tag", p.commander_tag);
  set_optional(o, "guild_id", p.guild_id);
  o.set("damage", to_value(p.damage));
  o.set("downs_dealt", p.downs_dealt);
  o.set("kills_dealt", p.kills_dealt);
  o.set("downs_taken", p.downs_taken);
  o.set("deaths", p.deaths);
  o.set("damage_taken", p.damage_taken);
  o.set("cc", to_value(p.cc));
  o.set("downs_contribution", to_value(p.downs_contribution));
  o.set("downed_by", to_value(p.downed_by));
  o.set("boons", list_of(p.boons));
  // per_target is an optional vector, so it becomes an array through the vector to_value.
  set_optional(o, "per_target", p.per_target);
  o.set("support", to_value(p.support));
  set_optional(o, "healing", p.healing);
  set_optional(o, "skill_damage", p.skill_damage);
  set_optional(o, "per_second", p.per_second);
  set_nonempty(o, "dps_targets", p.dps_targets);
  o.set("hit_stats", to_value(p.hit_stats));
  o.set("aftercast", to_value(p.aftercast));
  o.set("defenses", to_value(p.defenses));
  set_optional(o, "rotation", p.rotation);
  set_optional(o, "damage_mods", p.damage_mods);
  return o;
}

// The damage to the squad and the instance id stay out of the tree: only the EI mapping reads them.
static Value to_value(const Enemy& e) {
  // ei_targets uses the same Enemy shape but is never passed here.
  Object o;
  o.set("id", e.id);
  o.set("name", e.name);
  o.set("team", e.team);
  o.set("is_player", e.is_player);
  set_optional(o, "marker", e.marker);
  set_optional(o, "profession", e.profession);
  set_optional(o, "elite_spec", e.elite_spec);
  return o;
}

// ---- optional top-level blocks ----

// A short JSON array of fixed length (a sample, an interval).
static Value tuple(std::initializer_list<Value> items) {
  // The initializer_list elements are const, so each Value is copied into the array.
  Array a;
  a.reserve(items.size());
  for (const Value& v : items) a.push_back(v);
  return a;
}

static Value intervals(const std::vector<Interval>& spans) {
  Array a;
  a.reserve(spans.size());
  // Each interval becomes [start, end]. An empty vector still gives [], since the key is always
  // set.
  for (const auto& [start, end] : spans) a.push_back(tuple({start, end}));
  return a;
}

// [[time, x, y], ...]: a track holds one sample per 300 ms, so they are stored packed.
static Value samples(const std::vector<ReplaySample>& list) {
  // Flat storage with a row width of 3. Example: samples (0, 1.5, 2.0) and (300, 1.6, 2.1) are
  // held as [0, 1.5, 2.0, 300, 1.6, 2.1] and read as two rows of three. z is dropped.
  json::NumberRows rows{3, {}};
  rows.items.reserve(3 * list.size());
  for (const ReplaySample& s : list) {
    rows.items.push_back(json::Number(s.time));
    // The float coordinate is widened to double and passed through number, so a non-finite
    // coordinate follows the null rule before becoming a row cell.
    rows.items.push_back(json::number_of(number(s.x)));
    rows.items.push_back(json::number_of(number(s.y)));
  }
  return rows;
}

static Value to_value(const Track& t) {
  Object o;
  o.set("name", t.name);
  o.set("team", t.team);
  o.set("commander", t.commander);
  o.set("is_squad", t.is_squad);
  // down_intervals and dead_intervals are written even when empty, unlike dps_targets.
  o.set("samples", samples(t.samples));
  o.set("down_intervals", intervals(t.down_intervals));
  o.set("dead_intervals", intervals(t.dead_intervals));
  return o;
}

static Value to_value(const Bounds& b) {
  Object o;
  // All four bounds go through number.
  o.set("min_x", number(b.min_x));
  o.set("min_y", number(b.min_y));
  o.set("max_x", number(b.max_x));
  o.set("max_y", number(b.max_y));
  return o;
}

static Value to_value(const Replay& r) {
  Object o;
  // poll_ms is written as recorded, with no check against the sample spacing.
  o.set("poll_ms", r.poll_ms);
  o.set("bounds", to_value(r.bounds));
  o.set("tracks", list_of(r.tracks));
  return o;
}

static Value to_value(const MissilePlayer& p) {
  Object o;
  o.set("agent_addr", p.agent_addr);
  o.set("account", p.account);
  o.set("fired", p.fired);
  o.set("hit", p.hit);
  o.set("denied", p.denied);
  o.set("reflected_at_self", p.reflected_at_self);
  return o;
}

static Value to_value(const MissileSquad& s) {
  Object o;
  o.set("fired", s.fired);
  o.set("hit", s.hit);
  o.set("denied", s.denied);
  o.set("incoming_fired", s.incoming_fired);
  o.set("incoming_denied", s.incoming_denied);
  return o;
}

static Value to_value(const Missiles& m) {
  Object o;
  // Players keep the order of the Missiles vector.
  o.set("players", list_of(m.players));
  o.set("squad", to_value(m.squad));
  return o;
}
// All eight keys are always written, including false flags and empty strings.
static Value to_value(const ModifierInfo& m) {
  Object o;
  o.set("name", m.name);
  o.set("icon", m.icon);
  o.set("description", m.description);
  o.set("non_multiplier", m.non_multiplier);
  o.set("is_counter", m.is_counter);
  o.set("skill_based", m.skill_based);
  o.set("approximate", m.approximate);
  o.set("incoming", m.incoming);
  return o;
}
// Gives set_optional a to_value for the modifier map, so damage_mod_map becomes an object keyed by
// the decimal id.
static Value to_value(const std::map<std::int32_t, ModifierInfo>& m) { return keyed_by_id(m); }

// ---- top level ----

Value to_json(Report&& r) {
  // Takes the Report as an rvalue because it empties it while converting.
  Object o;
  // Written from the record, which defaults to kSchemaVersion.
  o.set("schema_version", r.schema_version);
  o.set("tessar_version", r.tessar_version);
  o.set("encounter", to_value(r.encounter));
  Array players;
  players.reserve(r.players.size());
  for (PlayerOut& p : r.players) {
    players.push_back(to_value(p));
    // Each player is reset as soon as it is converted, so its records are freed before the next
    // player's tree is built. This keeps peak memory near one copy of the data. Afterwards
    // r.players holds only default records.
    p = PlayerOut();
  }
  o.set("players", std::move(players));
  o.set("enemies", list_of(r.enemies));
  o.set("timeline", to_value(r.timeline));
  // Left out when there are no warnings.
  set_nonempty(o, "warnings", r.warnings);
  set_optional(o, "replay", r.replay);
  set_optional(o, "missiles", r.missiles);
  // Always written, as an empty object when no skills are known. ei_targets is never written.
  o.set("skill_map", keyed_by_id(r.skill_map));
  set_optional(o, "damage_mod_map", r.damage_mod_map);
  return o;
}

}  // namespace tessar::report
