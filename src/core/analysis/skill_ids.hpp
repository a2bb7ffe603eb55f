// Fixed game skill and buff ids that several passes test, kept in one place.
#pragma once
#include <array>
#include <cstdint>

namespace tessar::analysis {

// Might, Fury, Regeneration, Vigor, Swiftness, Protection, Aegis, Resolution, Stability,
// Quickness, Resistance, Alacrity: the order of every player's boons list.
inline constexpr std::array<std::uint32_t, 12> kBoonIds = {740, 725,  718,  726,  719,   717,
                                                           743, 873, 1122, 1187, 26980, 30328};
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

}  // namespace tessar::analysis
