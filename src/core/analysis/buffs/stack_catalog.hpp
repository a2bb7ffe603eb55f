// How the game stacks the buffs that boons, conditions and damage modifiers look at: the stack
// capacity and stacking kind of each catalogued buff id.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

namespace tessar::analysis {

struct BuffStackInfo {
  std::uint32_t buff_id;
  std::uint32_t capacity;
  std::uint8_t kind;  // 0, 1, 2: stacks queue by duration; 3 and above: stacks add in intensity
};

// All catalogued buffs, ascending by id.
std::span<const BuffStackInfo> buff_stack_catalog();
const BuffStackInfo* find_buff_stack(std::uint32_t buff_id);

constexpr bool kind_stacks_in_intensity(std::uint8_t kind) { return kind > 2; }

}  // namespace tessar::analysis
