// The EI supplements: per-actor results that only the EI document reads, computed on the EI path
// beside the Report and handed to the mapping with it. Plain records, like the Report's; each
// optional one is absent unless its flag asked for it.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "report/records.hpp"

namespace tessar::report {

// One player actor's first and last activity and its downed and dead spans.
struct ActivityRecord {
  std::vector<Interval> down_intervals;
  std::vector<Interval> dead_intervals;
  std::uint64_t first_activity_ms = 0;
  std::uint64_t last_activity_ms = 0;
};

// ---- EI combat replay ----

// A span of milliseconds after the log start; it may begin or end at the edges of the 64-bit range.
using SignedInterval = std::pair<std::int64_t, std::int64_t>;

// One tracked actor's movement and status on the replay clock. Coordinates and angles are rounded
// to three decimals; the document writes them as 32-bit values.
struct ReplayRecord {
  std::vector<std::pair<double, double>> positions;  // map pixels, one per kept tick
  std::vector<double> orientations;                  // degrees, one per kept tick, or none
  std::vector<SignedInterval> dc_intervals;
  std::vector<SignedInterval> down_intervals;
  std::vector<SignedInterval> dead_intervals;
  std::int64_t start_ms = 0;
  std::int64_t end_ms = 0;
  bool is_squad = false;
};

struct ReplayMapEntry {
  std::string url;
  std::uint64_t interval_start = 0;
  std::uint64_t interval_end = 0;
  double x = 0.0;  // pixel position of the image's top-left corner
  double y = 0.0;
};

struct ReplayMetadata {
  std::vector<ReplayMapEntry> maps;  // none for a fight of 0 ms
  std::int64_t polling_rate = 300;
  std::int64_t canvas_width = 0;
  std::int64_t canvas_height = 0;
  double inch_to_pixel = 0.0;
};

struct EiReplayData {
  std::vector<ReplayRecord> records;  // players, then the enemy players, in the context's order
  std::optional<ReplayMetadata> metadata;  // only for the listed WvW maps
  std::optional<std::uint32_t> map_id;
};

// A step series: from each point's time (ms after the log start) on, that value.
struct StepPoint {
  std::int64_t time;
  std::int64_t value;
};
using StepSeries = std::vector<StepPoint>;

// How many stacks of one condition an enemy carried, in total and per applying player (by
// character name).
struct ConditionStates {
  StepSeries total;
  std::map<std::string, StepSeries> by_source;
};
// Enemy actor key -> condition id -> states; enemies and conditions without any stack are absent.
using TargetConditions = std::map<std::uint64_t, std::map<std::uint32_t, ConditionStates>>;

// What one skill did to one kind of a player's minions.
struct MinionSkillDamage {
  std::uint32_t skill_id = 0;
  std::uint64_t total = 0;
  std::uint32_t hits = 0;       // every hit except direct interrupts, killing blows and downs
  std::uint32_t connected = 0;  // hits that landed
  std::uint64_t min = 0;        // of the connected hits
  std::uint64_t max = 0;
  std::uint32_t glance = 0;
  std::uint32_t blocked = 0;
  std::uint32_t evaded = 0;
  std::uint32_t interrupted = 0;
  std::uint32_t invulnerable = 0;
  std::uint32_t missed = 0;
  bool indirect = false;  // a buff (condition tick) event was seen
};

// A player's minions of one name and species (its three clones of one name are one entry).
struct MinionEntry {
  std::string name;
  std::uint32_t species = 0;
  std::vector<MinionSkillDamage> skills;  // ascending skill id
};

// Outcome counts of a player's hits with one skill (its own and its minions').
struct SkillHitCounts {
  std::uint32_t skill_id = 0;
  std::uint32_t hits = 0;       // every counted event except direct interrupts, kills and downs
  std::uint32_t connected = 0;  // outcome hit
  std::uint32_t glance = 0;     // connected and glancing
  std::uint32_t blocked = 0;
  std::uint32_t evaded = 0;
  std::uint32_t interrupted = 0;
  std::uint32_t invulnerable = 0;
  std::uint32_t missed = 0;
  bool indirect = false;  // some buff-damage event was seen
};

struct TargetHitCounts {
  std::uint64_t enemy_id = 0;
  std::vector<SkillHitCounts> skills;  // ascending skill id
};

struct HealSkillStats {
  std::uint32_t skill_id = 0;
  std::uint64_t total = 0;
  std::uint64_t downed_total = 0;  // always 0 for barrier
  std::uint64_t min = 0;
  std::uint64_t max = 0;
  std::uint32_t hits = 0;
  bool indirect = false;  // at least one contributing event was a heal over time
};

struct TargetHealing {
  std::uint64_t total = 0;
  std::uint64_t downed_total = 0;
};

struct PlayerHealingDetail {
  std::vector<TargetHealing> healing_per_target;  // per player position
  std::vector<std::uint64_t> barrier_per_target;  // per player position
  std::vector<HealSkillStats> healing_per_skill;  // ascending skill id
  std::vector<HealSkillStats> barrier_per_skill;  // ascending skill id
  std::vector<std::uint64_t> healing_per_second;  // running sum, one value per second
};

// Each boon of each player as step series: stacks (Might and Stability) or presence (the others),
// and stacks per source, by the applying player's character name ("UNKNOWN" for non-players).
struct BoonStates {
  std::map<std::pair<std::uint64_t, std::uint32_t>, StepSeries> stacks;  // (player actor key, boon id)
  std::map<std::pair<std::uint64_t, std::uint32_t>, std::map<std::string, StepSeries>> per_source;
};

// What an enemy dealt, cumulative per second.
struct EnemySeries {
  std::vector<std::uint64_t> damage;
  std::vector<std::uint64_t> power_damage;
};

// An enemy's own damage with one skill.
struct EnemySkillDamage {
  std::uint32_t skill_id = 0;
  std::uint64_t total = 0;
  std::uint64_t min = 0;
  std::uint64_t max = 0;
  std::uint32_t hits = 0;  // counted hits
  std::uint32_t crit = 0;
  std::uint32_t flank = 0;
  bool indirect = false;
};

struct HealthPoint {
  std::int64_t offset;  // ms after the window start
  double percent;
};

struct EiSupplements {
  std::vector<ActivityRecord> activity;  // by player position; always computed
  std::optional<EiReplayData> replay;
  std::optional<BoonStates> boon_states;
  std::optional<std::map<std::uint64_t, EnemySeries>> enemy_series;                      // by enemy actor key
  std::optional<std::map<std::uint64_t, std::vector<EnemySkillDamage>>> enemy_skills;  // by enemy actor key
  std::optional<TargetConditions> target_conditions;
  std::optional<std::vector<PlayerHealingDetail>> healing_detail;  // by player position
  std::optional<std::vector<std::vector<MinionEntry>>> minions;    // by player position
  std::optional<std::map<std::uint64_t, std::vector<TargetHitCounts>>> hit_counts;  // by player actor key
  std::optional<std::map<std::uint64_t, std::vector<HealthPoint>>> health;           // by player actor key
  // The two flags decide which optional groups of the player objects are written.
  bool skill_damage = false;
  bool timeseries = false;
};

}  // namespace tessar::report
