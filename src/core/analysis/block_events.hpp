// The events of a block, sorted out once for the counting passes of the driver's block loop.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/input.hpp"
#include "evtc/event.hpp"

namespace tessar::analysis {

// The positions of a block's events in two lists, each in event order: the countable damage
// events, and every event that is no damage event (state changes, casts, buff removals). Buff
// applications, most damage events of a fight, are in neither. Each pass reads the list of the
// events it counts instead of testing every event.
struct BlockEvents {
  std::span<const std::uint32_t> damage;
  std::span<const std::uint32_t> other;
};
// `buffer` holds the lists.
BlockEvents sort_block_events(std::span<const evtc::CombatEvent> events, EventRange range,
                              std::vector<std::uint32_t>& buffer);

}  // namespace tessar::analysis
