// Where each kind of state-change event lies in the event table. Several passes need only a few
// rare kinds (team changes, content GUIDs, the healing add-on's records, map and tick facts); one
// scan records the positions so those passes need not each read the whole table again.
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "evtc/event.hpp"

namespace tessar::evtc {

struct StateChangeIndex {
  std::array<std::vector<std::uint32_t>, 256> positions;  // kind -> ascending positions; kind 0 unused

  std::span<const std::uint32_t> of(std::uint8_t kind) const { return positions[kind]; }
  // The positions of events of any of `kinds`, ascending, so they can be read in event order.
  std::vector<std::uint32_t> of_any(std::initializer_list<std::uint8_t> kinds) const;
};

// Adds the state-change events among events[begin, end) to `index`; called on consecutive ranges
// in table order, so that the caller can read the table once for this and its own scan.
void index_state_changes(std::span<const CombatEvent> events, std::size_t begin, std::size_t end,
                         StateChangeIndex& index);

}  // namespace tessar::evtc
