// Boon uptime and generation of every player, from the buff events of the twelve boons.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "analysis/buffs/events.hpp"
#include "analysis/buffs/simulator.hpp"
#include "analysis/input.hpp"
#include "evtc/game_ids.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// The buff events of the twelve boons on the players, grouped per (player, boon), with every
// source that is a player's agent read as that player's actor key, and the log's capacities.
struct PlayerBoonLists {
  GroupedBuffEvents groups;
  CapacityMap capacities;
  std::size_t event_count = 0;  // boon events read, on players or not

  // Calls f(player, boon position, capacity, list) for every (player, boon) that has events.
  template <class F>
  void for_each(std::size_t players, F&& f) const {
    for (std::size_t p = 0; p < players; ++p) {
      for (std::size_t b = 0; b < evtc::kBoons.size(); ++b) {
        const auto list = groups.of(p, b);
        if (!list.empty()) f(p, b, boon_capacity(evtc::kBoons[b].id, capacities), list);
      }
    }
  }
};

PlayerBoonLists player_boon_lists(const evtc::ParsedLog& log, const evtc::InstanceHistory& history,
                                  const ActorLookups& actors);

// What the pass simulated for one (player, boon) that has events, for a reader that wants more
// than the pass's totals (the EI boon states) without building and simulating the events again.
// `attributed` used the pass's queue order: by healing power for Regeneration, none otherwise.
struct BoonSimulation {
  std::size_t player;
  std::size_t boon;  // position in evtc::kBoons
  std::uint32_t capacity;
  std::span<const BuffEvent> events;
  std::int64_t end_time;
  const StackTimeline& stacks;
  const AttributedStacks& attributed;
};
using BoonReader = std::function<void(const BoonSimulation&)>;

// Fills each player's boons (twelve entries, table order); returns the size of the boons' buff
// event list. `reader`, when set, is shown every (player, boon) simulation.
std::size_t compute_boons(const AnalysisInput& in, PlayerRecords players, const BoonReader& reader = {});

}  // namespace tessar::analysis
