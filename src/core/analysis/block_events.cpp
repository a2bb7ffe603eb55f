#include "analysis/block_events.hpp"

#include "evtc/classify.hpp"

namespace tessar::analysis {

BlockEvents sort_block_events(std::span<const evtc::CombatEvent> events, EventRange range,
                              std::vector<std::uint32_t>& buffer) {
  const std::size_t size = range.end - range.begin;
  buffer.resize(2 * size);
  std::uint32_t* const damage = buffer.data();
  std::uint32_t* const other = damage + size;
  // Without a branch per event: the kinds of events come in no pattern the branch predictor
  // could learn, and a wrong guess per event costs more than the test. Each event is written to
  // both lists; only the list it belongs to moves its end past it.
  std::size_t n_damage = 0, n_other = 0;
  for (std::size_t i = range.begin; i < range.end; ++i) {
    const evtc::CombatEvent& e = events[i];
    damage[n_damage] = std::uint32_t(i);
    n_damage += is_countable_damage_event(e);
    other[n_other] = std::uint32_t(i);
    n_other += !evtc::is_damage_event(e);
  }
  return {{damage, n_damage}, {other, n_other}};
}

}  // namespace tessar::analysis
