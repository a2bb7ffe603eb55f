// Fixed game skill and buff ids that the rules test, each set kept once.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace tessar::evtc {

struct BoonRow {
  std::uint32_t id;
  std::string_view name;
  bool intensity;                 // stacks add up (Might, Stability) instead of queueing
  std::uint32_t default_capacity;  // when the log's buff information states none
};

// The twelve boons, in the order of every player's boons list.
inline constexpr std::array<BoonRow, 12> kBoons = {{
    {740, "Might", true, 25},
    {725, "Fury", false, 9},
    {718, "Regeneration", false, 5},
    {726, "Vigor", false, 5},
    {719, "Swiftness", false, 9},
    {717, "Protection", false, 5},
    {743, "Aegis", false, 9},
    {873, "Resolution", false, 5},
    {1122, "Stability", true, 25},
    {1187, "Quickness", false, 5},
    {26980, "Resistance", false, 5},
    {30328, "Alacrity", false, 9},
}};
// The fourteen conditions, in the order the EI document lists them.
struct ConditionRow {
  std::string_view name;
  std::uint32_t skill_id;
  bool intensity;  // stacks add up; otherwise their durations queue
  std::uint32_t default_capacity;
};
inline constexpr std::array<ConditionRow, 14> kConditions = {{
    {"Blind", 720, false, 9},
    {"Crippled", 721, false, 5},
    {"Chilled", 722, false, 5},
    {"Poison", 723, true, 1500},
    {"Immobile", 727, false, 3},
    {"Bleeding", 736, true, 1500},
    {"Burning", 737, true, 1500},
    {"Vulnerability", 738, true, 25},
    {"Weakness", 742, false, 5},
    {"Fear", 791, false, 5},
    {"Confusion", 861, true, 1500},
    {"Torment", 19426, true, 1500},
    {"Slow", 26766, false, 9},
    {"Taunt", 27705, false, 5},
}};

inline constexpr std::uint32_t kRegenerationId = 718;  // its generation queue is ordered by healing power
inline constexpr std::uint32_t kStabilityId = 1122;
inline constexpr std::uint32_t kDodgeSkillId = 23275;
inline constexpr std::uint32_t kResurrectSkillId = 1066;

bool is_boon(std::uint32_t buff_id);
// Blinded, Crippled, Chilled, Poisoned, Immobile, Bleeding, Burning, Vulnerability, Weakness,
// Fear, Confusion, Torment, Slow, Taunt.
bool is_condition_skill(std::uint32_t skill_id);
// Every skill except twenty whose hits can never crit.
bool is_critable_skill(std::uint32_t skill_id);
// Weapon swaps (4294967294 is the id -2 that the game writes for a swap, read as unsigned).
bool is_swap_skill(std::uint32_t skill_id);

}  // namespace tessar::evtc
