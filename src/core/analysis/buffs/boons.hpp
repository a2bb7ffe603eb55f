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

// The stack timelines the pass simulated, kept for a later reader of the players' boon stacks
// (the damage modifiers); empty where a player had no event of a boon.
struct BoonTimelines {
  std::vector<StackTimeline> lines;  // per player, the boons in evtc::kBoons order

  StackTimeline& of(std::size_t player, std::size_t boon) { return lines[player * evtc::kBoons.size() + boon]; }
};

// Fills each player's boons (twelve entries, table order) from `buffs`, which must track every
// boon (other ids are passed over); returns whether the log has any boon event. `reader`, when
// set, is shown every (player, boon) simulation; `kept`, when given, receives the stack timelines.
bool compute_boons(const AnalysisInput& in, const BuffEventList& buffs, PlayerRecords players,
                   const BoonReader& reader = {}, BoonTimelines* kept = nullptr);

}  // namespace tessar::analysis
