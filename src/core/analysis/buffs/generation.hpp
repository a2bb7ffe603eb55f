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
// Only player sources are kept: nothing else reaches a player's generation figures.
class GenerationTotals {
 public:
  explicit GenerationTotals(std::size_t players) : players_(players), generated_(size()), wasted_(size()) {}

  // Adds one (target, boon) simulation; `source_player` maps a source to its player index or -1.
  template <class SourceToPlayer>
  void add(std::size_t target, std::size_t boon, const AttributedStacks& sim, SourceToPlayer&& source_player) {
    for (const auto& s : sim.segments) {
      const std::int64_t p = source_player(s.source);
      if (p >= 0 && s.to > s.from) generated_[at(target, boon, std::size_t(p))] += std::uint64_t(s.to - s.from);
    }
    for (const auto& w : sim.waste) {
      const std::int64_t p = source_player(w.source);
      if (p >= 0) wasted_[at(target, boon, std::size_t(p))] += w.ms;
    }
  }

  std::uint64_t generated(std::size_t target, std::size_t boon, std::size_t source) const {
    return generated_[at(target, boon, source)];
  }
  std::uint64_t wasted(std::size_t target, std::size_t boon, std::size_t source) const {
    return wasted_[at(target, boon, source)];
  }

 private:
  std::size_t size() const { return players_ * evtc::kBoons.size() * players_; }
  std::size_t at(std::size_t target, std::size_t boon, std::size_t source) const {
    return (target * evtc::kBoons.size() + boon) * players_ + source;
  }

  std::size_t players_;
  std::vector<std::uint64_t> generated_;
  std::vector<std::uint64_t> wasted_;
};

// The generation block of every player for one boon (by table position), from the players'
// subgroups (0: not in the squad, which gets an all-zero block).
std::vector<report::Generation> generation_results(const GenerationTotals& totals, std::size_t boon,
                                                   std::span<const std::uint8_t> subgroups, FightWindow window);

// Wasted figures are shown to three decimals, halves away from zero; a non-finite value is 0.
double round_wasted(double value);

}  // namespace tessar::analysis
