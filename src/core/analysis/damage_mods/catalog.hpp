// The damage-modifier catalog: every trait, rune, relic, food, boon and aura whose damage bonus
// (or reduction) the modifier pass estimates, as data. Several definitions may share an id and
// differ by game build, log date, game mode or value; the pass picks those valid for a log.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace tessar::analysis::mods {

enum Source : std::uint8_t { kCommon = 0, kGear = 1, kShared = 2, kProfession = 4 };

// Whose hits a definition looks at.
enum Direction : std::uint8_t { kWithMinions = 0, kPlayerOnly = 1, kMinionsOnly = 2, kIncoming = 3 };

// Damage-type codes: which hits a definition affects and which total it is compared with.
enum DamageType : std::uint8_t {
  kAll = 0, kPower = 1, kStrike = 2, kCondition = 3, kLifeLeech = 4,
  kStrikeCondition = 5, kConditionLifeLeech = 6, kStrikeLifeLeech = 7, kStrikeConditionLifeLeech = 8,
};

// How a buff's stack count u turns into the gain.
enum StackMode : std::uint32_t {
  kPresent = 0, kPerStack = 1, kAbsent = 3, kPerStackPlusAddend = 4, kCompounding = 5,
  kAtLeast = 6, kAtMost = 7, kExactly = 8, kNever = 9,
};

// Extra conditions on a hit; kTargetWithout's parameter is a buff id, kSkill's a skill id.
enum PredicateKind : std::uint32_t {
  kSourceMoving = 0, kTargetMoving = 1, kNinety = 2, kFifty = 3, kAgainstDowned = 4, kCritical = 5,
  kGlancing = 6, kFlanking = 7, kAgainstBarrier = 8, kSkill = 9, kTargetWithout = 10,
};

// Where a definition is valid: 3 WvW only, 5 sPvP and WvW, 6 PvE and WvW, 4 everywhere; 0 PvE,
// 7 instanced PvE, 8 PvE and sPvP, 2 sPvP only.
enum GameMode : std::uint8_t {
  kPvE = 0, kSPvP = 2, kWvW = 3, kAllModes = 4, kSPvPWvW = 5, kPvEWvW = 6, kPvEInstance = 7, kPvESPvP = 8,
};

// 0 no buff condition; 1 the buffs listed; 2 a gated buff list; 3 hits of one skill. The second
// byte is reserved: a definition with a non-zero one is never selected.
enum BuffKind : std::uint16_t { kNoBuff = 0, kBuffList = 1, kGatedBuffList = 2, kSkillKind = 3 };

struct Predicate {
  std::uint32_t kind = 0;
  std::uint32_t parameter = 0;
};

inline constexpr std::uint64_t kAnyBuildEnd = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::int64_t kAnyDateFirst = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kAnyDateEnd = std::numeric_limits<std::int64_t>::max();

struct ModifierDef {
  std::uint8_t source = kCommon;
  std::string_view source_name;  // profession-bound: a profession, an elite specialisation or "Base<P>Only"
  std::uint32_t stack_mode = kPresent;
  std::uint32_t threshold = 0;  // N of kAtLeast, kAtMost, kExactly
  double addend = 0.0;          // of kPerStackPlusAddend
  std::uint16_t buff_kind = kNoBuff;
  std::array<std::uint32_t, 12> buffs{};  // the first buff_count are used
  std::uint8_t buff_count = 0;
  bool count_distinct = false;  // count how many listed buffs are present instead of one's stacks
  std::string_view name;
  std::string_view icon;  // the icon's file name on the game wiki
  std::string_view description;
  std::array<Predicate, 2> predicates{};
  std::uint8_t predicate_count = 0;
  double gain = 0.0;  // percent per unit
  std::uint64_t build_first = 0;
  std::uint64_t build_end = kAnyBuildEnd;
  std::int64_t date_first = kAnyDateFirst;
  std::int64_t date_end = kAnyDateEnd;
  std::uint32_t id = 0;
  std::uint32_t skill_id = 0;  // of buff kind 3
  bool everyone = false;
  bool approximate = false;
  bool counter = false;        // counts the whole of each hit
  bool gain_on_target = false;  // read the buffs of the other agent of the hit
  bool stack_owner_switch = false;
  bool disabled = false;
  std::uint8_t direction = kPlayerOnly;
  std::uint8_t mode = kAllModes;
  std::uint8_t applied_on = kStrike;
  std::uint8_t compared_against = kStrike;

  // Builders, so each catalog row names only what differs from these defaults.
  constexpr ModifierDef with_buffs(std::initializer_list<std::uint32_t> ids) const {
    ModifierDef d = *this;
    d.buff_kind = kBuffList;
    d.buff_count = 0;
    for (std::uint32_t id : ids) d.buffs[d.buff_count++] = id;
    return d;
  }
  constexpr ModifierDef stacks(std::uint32_t mode_, std::uint32_t n = 0) const {
    ModifierDef d = *this;
    d.stack_mode = mode_;
    d.threshold = n;
    return d;
  }
  constexpr ModifierDef when(std::uint32_t kind, std::uint32_t parameter = 0) const {
    ModifierDef d = *this;
    d.predicates[d.predicate_count++] = {kind, parameter};
    return d;
  }
  constexpr ModifierDef builds(std::uint64_t first, std::uint64_t end = kAnyBuildEnd) const {
    ModifierDef d = *this;
    d.build_first = first;
    d.build_end = end;
    return d;
  }
  constexpr ModifierDef in(std::uint8_t mode_) const {
    ModifierDef d = *this;
    d.mode = mode_;
    return d;
  }
  constexpr ModifierDef on(std::uint8_t applied, std::uint8_t compared) const {
    ModifierDef d = *this;
    d.applied_on = applied;
    d.compared_against = compared;
    return d;
  }
  constexpr ModifierDef by(std::uint8_t direction_) const {
    ModifierDef d = *this;
    d.direction = direction_;
    return d;
  }
  constexpr ModifierDef gaining(double gain_) const {
    ModifierDef d = *this;
    d.gain = gain_;
    return d;
  }
};

// The whole catalog, in catalog order.
std::span<const ModifierDef> modifier_catalog();

// "All Damage", "Strike Damage", "Strike, Condition Damage", ...
std::string_view damage_type_name(std::uint8_t code);

}  // namespace tessar::analysis::mods
