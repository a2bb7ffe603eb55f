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
namespace detail {
// The condition ids below 1024 as a bitmap, and the few above: every hit asks, so the test is a
// bit look-up or three comparisons instead of a search.
inline constexpr std::uint32_t kConditionBitmapEnd = 1024;
inline constexpr auto kLowConditions = [] {
  std::array<std::uint64_t, kConditionBitmapEnd / 64> bits{};
  for (const ConditionRow& c : kConditions) {
    if (c.skill_id < kConditionBitmapEnd) bits[c.skill_id >> 6] |= std::uint64_t(1) << (c.skill_id & 63);
  }
  return bits;
}();
inline constexpr std::size_t kHighConditionCount = [] {
  std::size_t n = 0;
  for (const ConditionRow& c : kConditions) n += c.skill_id >= kConditionBitmapEnd;
  return n;
}();
inline constexpr auto kHighConditions = [] {
  std::array<std::uint32_t, kHighConditionCount> ids{};
  std::size_t n = 0;
  for (const ConditionRow& c : kConditions) {
    if (c.skill_id >= kConditionBitmapEnd) ids[n++] = c.skill_id;
  }
  return ids;
}();
}  // namespace detail

// Blinded, Crippled, Chilled, Poisoned, Immobile, Bleeding, Burning, Vulnerability, Weakness,
// Fear, Confusion, Torment, Slow, Taunt.
inline bool is_condition_skill(std::uint32_t skill_id) {
  if (skill_id < detail::kConditionBitmapEnd) return (detail::kLowConditions[skill_id >> 6] >> (skill_id & 63)) & 1;
  for (const std::uint32_t id : detail::kHighConditions) {
    if (id == skill_id) return true;
  }
  return false;
}
// Every skill except twenty whose hits can never crit.
bool is_critable_skill(std::uint32_t skill_id);
// Weapon swaps (4294967294 is the id -2 that the game writes for a swap, read as unsigned).
bool is_swap_skill(std::uint32_t skill_id);

}  // namespace tessar::evtc
