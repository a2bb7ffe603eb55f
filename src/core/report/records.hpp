// The Report: the native result of a parse as plain records. The fight context and the analysis
// fill them directly; nothing here knows either, so the EI mapping can read a finished Report on
// its own. Fields are declared in the order of the Report's keys; the value tree sorts them.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessar::report {

inline constexpr const char* kSchemaVersion = "0.2";

// A closed span [first, second] of milliseconds after the log start.
using Interval = std::pair<std::uint64_t, std::uint64_t>;

// ---- encounter ----

struct Team {
  std::string color;
  std::uint32_t team_id = 0;
  std::optional<std::string> guid;  // omitted when absent
};

struct Marker {
  std::uint64_t agent_addr = 0;
  std::string marker;
  std::uint64_t time_ms = 0;
};

struct TickRate {
  double avg = 0.0;
  double min = 0.0;
  std::vector<double> per_second;
};

struct Encounter {
  std::string kind;
  std::string map;
  std::uint64_t duration_ms = 0;
  std::string build;
  std::uint8_t revision = 0;
  std::optional<std::string> recorded_by;  // null when absent
  std::vector<Team> teams;
  std::vector<Marker> markers;
  std::optional<TickRate> tick_rate;  // omitted when absent
  std::uint16_t encounter_id = 0;     // the header's: 1 in every WvW recording
  std::optional<std::uint32_t> start_unix;  // omitted when the log has no start event
};

// ---- timeline and skill map ----

struct TimelineSeries {
  std::vector<std::uint64_t> squad_damage;
  std::vector<std::uint32_t> cc_applied;
  std::vector<std::uint32_t> downs;
};

struct Timeline {
  std::uint64_t resolution_ms = 1000;
  TimelineSeries per_second;
};

struct SkillInfo {
  std::string name;
  std::optional<bool> auto_attack;  // omitted when absent; the log carries no such information
  bool is_swap = false;
  bool can_crit = true;
};

// ---- always-present player blocks ----

struct CommanderTag {
  std::string variant;
  std::string guid;
};

struct EnemyDamage {
  std::uint64_t enemy_id = 0;
  std::uint64_t total = 0;
};

struct DamageOut {
  std::uint64_t total = 0;
  double dps = 0.0;
  std::vector<EnemyDamage> per_enemy;
};

struct CcOut {
  std::uint32_t applied_total = 0;
  std::uint64_t applied_duration_ms = 0;
  std::uint32_t stun_breaks = 0;
  std::uint64_t removed_stun_duration_ms = 0;
};

struct Contribution {
  std::uint64_t damage = 0;
  std::uint32_t cc = 0;
  std::uint32_t strips = 0;
  std::uint64_t movement_impairing = 0;
};

struct Generation {
  double self_pct = 0.0;
  double group_pct = 0.0;
  double squad_pct = 0.0;
  // Each wasted value is left out when exactly 0.0; a NaN is kept (and written as null).
  double self_wasted = 0.0;
  double group_wasted = 0.0;
  double squad_wasted = 0.0;
};

struct BoonOut {
  std::uint32_t id = 0;
  std::string name;
  double presence_pct = 0.0;
  std::optional<double> avg_stacks;  // omitted when absent
  Generation generation;
};

struct SupportOut {
  std::uint32_t cleanses = 0;
  std::uint32_t cleanses_self = 0;
  std::uint32_t strips = 0;
  std::uint64_t strips_duration_ms = 0;
  std::uint32_t resurrects = 0;
};

struct HitStats {
  std::uint32_t crit_count = 0;
  std::uint64_t crit_damage = 0;
  std::uint32_t flank_count = 0;
  std::uint32_t glance_count = 0;
  std::uint32_t moving_count = 0;
  std::uint32_t connected_count = 0;
  std::uint64_t connected_damage = 0;
  std::uint32_t direct_count = 0;
  std::uint64_t direct_damage = 0;
  std::uint32_t condition_count = 0;
  std::uint64_t condition_damage = 0;
  std::uint32_t critable_direct_count = 0;
  std::uint32_t against_downed_count = 0;
  std::uint64_t against_downed_damage = 0;
  std::uint32_t life_leech_count = 0;
  std::uint64_t life_leech_damage = 0;
  std::uint32_t above90_power_count = 0;
  std::uint64_t above90_power_damage = 0;
  std::uint32_t above90_condition_count = 0;
  std::uint64_t above90_condition_damage = 0;
};

struct Aftercast {
  std::uint32_t saved_count = 0;
  std::int64_t saved_ms = 0;
  std::uint32_t wasted_count = 0;
  std::int64_t wasted_ms = 0;
};

struct Defenses {
  std::uint32_t blocked_count = 0;
  std::uint32_t evaded_count = 0;
  std::uint32_t dodge_count = 0;
  std::uint32_t missed_count = 0;
  std::uint32_t interrupted_count = 0;
  std::uint32_t invulned_count = 0;
  std::uint32_t strike_count = 0;
  std::uint64_t strike_damage = 0;
  std::uint32_t power_count = 0;
  std::uint64_t power_damage = 0;
  std::uint32_t condition_count = 0;
  std::uint64_t condition_damage = 0;
  std::uint32_t life_leech_count = 0;
  std::uint64_t life_leech_damage = 0;
  std::uint32_t barrier_count = 0;
  std::uint64_t barrier_damage = 0;
  std::uint32_t breakbar_count = 0;
  std::uint64_t breakbar_damage = 0;
  std::uint32_t received_cc_count = 0;
  std::uint64_t received_cc_duration_ms = 0;
  std::uint32_t boon_strips_taken = 0;
  std::uint64_t boon_strips_taken_duration_ms = 0;
};

// ---- optional player blocks ----

struct TargetStats {
  std::uint64_t enemy_id = 0;
  std::uint32_t connected_hits = 0;
  std::uint64_t connected_damage = 0;
  std::uint32_t against_downed_count = 0;
  std::uint32_t downed = 0;
  std::uint32_t killed = 0;
  std::uint32_t interrupts = 0;
  std::uint64_t downs_contribution_damage = 0;
};

struct HealingOut {
  std::uint64_t healing_out_total = 0;
  std::uint64_t healing_out_allies = 0;
  std::uint64_t healing_out_self = 0;
  std::uint64_t barrier_out = 0;
  std::uint64_t downed_healing_out = 0;
};

struct SkillDamageEntry {
  std::uint32_t skill_id = 0;
  std::uint64_t total = 0;
  std::uint32_t hits = 0;
  std::uint64_t min = 0;
  std::uint64_t max = 0;
  std::uint32_t crit_hits = 0;
  std::uint32_t flank_hits = 0;
};

struct TargetSkills {
  std::uint64_t enemy_id = 0;
  std::vector<SkillDamageEntry> skills;
};

struct SkillDamage {
  std::vector<SkillDamageEntry> outgoing;
  std::vector<SkillDamageEntry> taken;
  std::vector<TargetSkills> per_target;
  // Not written to the value tree: for the EI distributions, per skill id the part of the
  // player's downs_contribution.damage that the skill dealt (skills without any are left out).
  std::map<std::uint32_t, std::uint64_t> down_contribution;
};

// A per-second series held as runs of equal values. A player's running damage on one target stays
// flat for most of a fight, and a large fight has thousands of such series.
struct RunSeries {
  struct Run {
    std::uint64_t value;
    std::uint64_t count;
  };
  std::vector<Run> runs;
};

struct TargetSeries {
  std::uint64_t enemy_id = 0;
  RunSeries damage;
  RunSeries power_damage;
};

struct PerSecond {
  std::vector<std::uint64_t> damage;
  std::vector<std::uint64_t> damage_taken;
  std::vector<std::uint64_t> power_damage_taken;
  std::vector<TargetSeries> per_target;
};

struct DpsTarget {
  std::uint64_t enemy_id = 0;
  std::uint64_t damage = 0;
  double dps = 0.0;
};

struct Cast {
  std::int64_t cast_time_ms = 0;
  std::int64_t duration_ms = 0;
  std::int64_t time_gained_ms = 0;
  double quickness = 0.0;
  // Not written to the value tree.
  std::uint8_t outcome = 0;  // 0 normal, 1 saved, 2 wasted, 3 reset
  bool unfinished = false;
};

struct RotationSkill {
  std::uint32_t skill_id = 0;
  std::vector<Cast> casts;
};

struct ModifierUse {
  std::int32_t id = 0;  // negative for an incoming modifier
  std::uint32_t hit_count = 0;
  std::uint32_t total_hit_count = 0;
  double damage_gain = 0.0;  // three decimals
  std::uint64_t total_damage = 0;
};

// A player's modifier figures against one enemy.
struct TargetModifierUses {
  std::uint64_t enemy_id = 0;
  std::vector<ModifierUse> outgoing;
  std::vector<ModifierUse> incoming;
};

struct DamageMods {
  std::vector<ModifierUse> outgoing;  // ascending id
  std::vector<ModifierUse> incoming;  // ascending id
  // Not written to the value tree: on the EI path, the same figures per enemy, ascending enemy_id.
  std::vector<TargetModifierUses> per_target;
};

struct PlayerOut {
  std::string account;
  std::string character;
  std::string profession;
  std::string elite_spec;  // empty for a core profession, never absent
  std::string team;
  std::uint8_t subgroup = 0;
  bool in_squad = false;
  bool commander = false;
  std::optional<std::string> marker;              // omitted when absent
  std::optional<CommanderTag> commander_tag;      // omitted when absent
  std::optional<std::string> guild_id;            // omitted when absent
  DamageOut damage;
  std::uint32_t downs_dealt = 0;
  std::uint32_t kills_dealt = 0;
  std::uint32_t downs_taken = 0;
  std::uint32_t deaths = 0;
  std::uint64_t damage_taken = 0;
  CcOut cc;
  Contribution downs_contribution;
  Contribution downed_by;
  std::vector<BoonOut> boons;
  std::optional<std::vector<TargetStats>> per_target;  // with the skill_damage flag
  SupportOut support;
  std::optional<HealingOut> healing;                   // when the log has healing records
  std::optional<SkillDamage> skill_damage;             // with the skill_damage flag
  std::optional<PerSecond> per_second;                 // with the timeseries flag
  std::vector<DpsTarget> dps_targets;                  // omitted when empty
  HitStats hit_stats;
  Aftercast aftercast;
  Defenses defenses;
  std::optional<std::vector<RotationSkill>> rotation;  // with the rotation flag
  std::optional<DamageMods> damage_mods;               // with the modifiers flag
  // Not written to the value tree: the EI mapping reads these three.
  std::uint64_t actor_key = 0;
  std::optional<std::uint16_t> instance_id;
  std::uint64_t breakbar_dealt = 0;  // in tenths, as the events carry it
};

struct Enemy {
  std::uint64_t id = 0;
  std::string name;
  std::string team;
  bool is_player = false;
  std::optional<std::string> marker;      // omitted when absent
  std::optional<std::string> profession;  // omitted when absent (non-players)
  std::optional<std::string> elite_spec;  // omitted when absent (non-players)
  // Not written to the value tree: the EI mapping reads these two.
  std::optional<std::uint64_t> damage_to_squad;
  std::optional<std::uint16_t> instance_id;
};

// ---- optional top-level blocks ----

struct ReplaySample {
  std::uint64_t time;  // ms after the log start
  float x, y, z;       // z is kept but not written
};

struct Track {
  std::string name;
  std::string team;
  bool commander = false;
  bool is_squad = false;
  std::vector<ReplaySample> samples;
  std::vector<Interval> down_intervals;
  std::vector<Interval> dead_intervals;
};

struct Bounds {
  double min_x = 0.0;
  double min_y = 0.0;
  double max_x = 0.0;
  double max_y = 0.0;
};

struct Replay {
  std::uint64_t poll_ms = 0;
  Bounds bounds;
  std::vector<Track> tracks;
};

struct MissilePlayer {
  std::uint64_t agent_addr = 0;
  std::string account;
  std::uint32_t fired = 0;
  std::uint32_t hit = 0;
  std::uint32_t denied = 0;
  std::uint32_t reflected_at_self = 0;
};

struct MissileSquad {
  std::uint32_t fired = 0;
  std::uint32_t hit = 0;
  std::uint32_t denied = 0;
  std::uint32_t incoming_fired = 0;
  std::uint32_t incoming_denied = 0;
};

struct Missiles {
  std::vector<MissilePlayer> players;
  MissileSquad squad;
};
struct ModifierInfo {
  std::string name;
  std::string icon;
  std::string description;
  bool non_multiplier = false;
  bool is_counter = false;
  bool skill_based = false;
  bool approximate = false;
  bool incoming = false;
};

struct Report {
  std::string schema_version = kSchemaVersion;
  std::string tessar_version;
  Encounter encounter;
  std::vector<PlayerOut> players;
  std::vector<Enemy> enemies;
  Timeline timeline;
  std::vector<std::string> warnings;                               // omitted when empty
  std::optional<Replay> replay;                                    // with the replay flag
  std::optional<Missiles> missiles;                                // with the missiles flag
  std::map<std::uint32_t, SkillInfo> skill_map;                    // keys written as decimal text
  std::optional<std::map<std::int32_t, ModifierInfo>> damage_mod_map;  // with the modifiers flag
  // Not written to the value tree: the actors the EI document lists as its targets.
  std::vector<Enemy> ei_targets;
};

}  // namespace tessar::report
