// Boon uptime and generation: what share of the fight each player carried each boon, and how much
// of each boon a player gave to itself, its subgroup and the rest of its squad.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/buffs/simulator.hpp"
#include "evtc/event.hpp"
#include "evtc/game_ids.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Boon figures are shares of [first event time, last event time].
struct FightWindow {
  std::int64_t start = 0;
  std::int64_t end = 0;
};
FightWindow fight_window(std::span<const evtc::CombatEvent> events);

struct Uptime {
  double presence_pct = 0.0;  // share of the window with at least one stack, in percent
  double avg_stacks = 0.0;    // stacks averaged over the window
};
Uptime uptime_of(const StackTimeline& timeline, FightWindow window);

// Milliseconds of each boon that each player generated on each player, and what was wasted of it.
// Only player sources are kept: nothing else reaches a player's generation figures. Only the
// (source, target) pairs that occur are stored, so a log that lists thousands of players costs
// what its boons cost, not the square of its player count.
class GenerationTotals {
 public:
  struct Cell {
    std::uint32_t boon;
    std::uint32_t source;
    std::uint32_t target;
    std::uint64_t generated = 0;
    std::uint64_t wasted = 0;
  };

  explicit GenerationTotals(std::size_t players) : scratch_(players) {}

  // Adds the simulation of one (target, boon); each pair is added at most once. `source_player`
  // maps a source to its player index or -1.
  template <class SourceToPlayer>
  void add(std::size_t target, std::size_t boon, const AttributedStacks& sim, SourceToPlayer&& source_player) {
    for (const auto& s : sim.segments) {
      const std::int64_t p = source_player(s.source);
      if (p >= 0 && s.to > s.from) touch(std::size_t(p)).generated += std::uint64_t(s.to - s.from);
    }
    for (const auto& w : sim.waste) {
      const std::int64_t p = source_player(w.source);
      if (p >= 0) touch(std::size_t(p)).wasted += w.ms;
    }
    for (std::uint32_t p : touched_) {
      cells_.push_back(Cell{std::uint32_t(boon), p, std::uint32_t(target), scratch_[p].generated, scratch_[p].wasted});
      scratch_[p] = {};
    }
    touched_.clear();
  }

  // Orders the cells by boon, source and target; call once after the last add.
  void finish();

  // What `source` gave of a boon, one cell per target it reached, in ascending target order.
  std::span<const Cell> given_by(std::size_t boon, std::size_t source) const;

 private:
  struct Sums {
    std::uint64_t generated = 0;
    std::uint64_t wasted = 0;
    bool touched = false;
  };
  Sums& touch(std::size_t p) {
    if (!scratch_[p].touched) {
      scratch_[p].touched = true;
      touched_.push_back(std::uint32_t(p));
    }
    return scratch_[p];
  }

  std::vector<Sums> scratch_;  // per source player, for the simulation being added
  std::vector<std::uint32_t> touched_;
  std::vector<Cell> cells_;
};

// The generation block of every player for one boon (by table position), from the players'
// subgroups (0: not in the squad, which gets an all-zero block).
std::vector<report::Generation> generation_results(const GenerationTotals& totals, std::size_t boon,
                                                   std::span<const std::uint8_t> subgroups, FightWindow window);

// Wasted figures are shown to three decimals, halves away from zero; a non-finite value is 0.
double round_wasted(double value);

}  // namespace tessar::analysis
