#include "evtc/state_change_index.hpp"

#include <algorithm>

namespace tessar::evtc {

std::vector<std::uint32_t> StateChangeIndex::of_any(std::initializer_list<std::uint8_t> kinds) const {
  std::vector<std::uint32_t> merged;
  for (std::uint8_t k : kinds) merged.insert(merged.end(), positions[k].begin(), positions[k].end());
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());  // a kind named twice
  return merged;
}

void index_state_changes(std::span<const CombatEvent> events, std::size_t begin, std::size_t end,
                         StateChangeIndex& index) {
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint8_t kind = events[i].is_statechange;
    if (kind != 0) index.positions[kind].push_back(std::uint32_t(i));
  }
}

}  // namespace tessar::evtc
