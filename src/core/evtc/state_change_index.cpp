#include "evtc/state_change_index.hpp"

#include <algorithm>

namespace tessar::evtc {

std::vector<std::uint32_t> StateChangeIndex::of_any(std::initializer_list<std::uint8_t> kinds) const {
  // Each kind's list is ascending and no position has two kinds, so merging the lists, shortest
  // first, costs little more than copying the longest; sorting their concatenation cost a log
  // factor over every position of a big fight.
  std::vector<const std::vector<std::uint32_t>*> lists;
  std::size_t total = 0;
  for (std::uint8_t k : kinds) {
    const std::vector<std::uint32_t>* list = &positions[k];
    if (list->empty() || std::find(lists.begin(), lists.end(), list) != lists.end()) continue;  // a kind named twice
    lists.push_back(list);
    total += list->size();
  }
  std::sort(lists.begin(), lists.end(), [](const auto* a, const auto* b) { return a->size() < b->size(); });
  std::vector<std::uint32_t> merged;
  merged.reserve(total);
  for (const std::vector<std::uint32_t>* list : lists) {
    const std::size_t middle = merged.size();
    merged.insert(merged.end(), list->begin(), list->end());
    std::inplace_merge(merged.begin(), merged.begin() + std::ptrdiff_t(middle), merged.end());
  }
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
