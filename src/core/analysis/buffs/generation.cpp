/*
 * Turns simulated stacks into boon figures. fight_window sets the span that every share is
 * measured against, and uptime_of integrates one stack timeline over it. GenerationTotals gathers
 * per (boon, source, target) cells, and finish must sort them before given_by can search them.
 * generation_results then averages each squad member's cells over its subgroup and over the squad.
 */
#include "analysis/buffs/generation.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <utility>

namespace tessar::analysis {

FightWindow fight_window(std::span<const evtc::CombatEvent> events) {
  // The first and last events bound the window, so this assumes the log is in time order; an empty
  // log gives a zero-length window.
  if (events.empty()) return {};
  return {std::int64_t(events.front().time), std::int64_t(events.back().time)};
}

Uptime uptime_of(const StackTimeline& timeline, FightWindow window) {
  if (window.end <= window.start) return {};
  std::uint64_t present = 0;  // ms with at least one stack
  std::uint64_t stack_ms = 0;  // sum of stacks x ms
  // Each point holds its count until the next point, or until the window end, with time before the
  // start clipped; example: points (0,2),(500,0) over [0,1000] give present 500 and stack_ms 1000,
  // so 50% and 1.0 stacks.
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    const StackPoint& p = timeline[i];
    if (p.time >= window.end) break;
    const std::int64_t from = std::max(p.time, window.start);
    const std::int64_t to = std::min(i + 1 < timeline.size() ? timeline[i + 1].time : window.end, window.end);
    if (to <= from || p.stacks <= 0) continue;
    const auto span = std::uint64_t(to - from);
    present += span;
    stack_ms += std::uint64_t(p.stacks) * span;
  }
  const double length = double(window.end - window.start);
  return {double(present) * 100.0 / length, double(stack_ms) / length};
}

void GenerationTotals::finish() {
  // This order makes one source's cells of a boon contiguous, sorted by target, which given_by
  // relies on.
  std::sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
    return std::tie(a.boon, a.source, a.target) < std::tie(b.boon, b.source, b.target);
  });
}

std::span<const GenerationTotals::Cell> GenerationTotals::given_by(std::size_t boon, std::size_t source) const {
  const auto key = [](const Cell& c) { return std::pair{std::size_t(c.boon), std::size_t(c.source)}; };
  const auto first = std::lower_bound(cells_.begin(), cells_.end(), std::pair{boon, source},
                                      [&](const Cell& c, const auto& k) { return key(c) < k; });
  // lower_bound found the first cell of the pair, and this walk finds the end of that pair's
  // cells.
  auto last = first;
  while (last != cells_.end() && key(*last) == std::pair{boon, source}) ++last;
  return {first, last};
}

std::vector<report::Generation> generation_results(const GenerationTotals& totals, std::size_t boon,
                                                   std::span<const std::uint8_t> subgroups, FightWindow window) {
  std::vector<report::Generation> out(subgroups.size());
  // Duration boons read as percent of the window covered, intensity boons as stacks.
  const double k = evtc::kBoons[boon].intensity ? 1.0 : 100.0;
  // A zero-length window divides by 1 instead of by zero.
  const double w = window.end > window.start ? double(window.end - window.start) : 1.0;
  const auto share = [&](std::uint64_t ms) { return k * double(ms) / w; };

  // Averages run over every other squad member, given to or not; a member p gave nothing adds 0.
  std::size_t squad_members = 0;
  // Indexed by the subgroup byte, so 256 entries cover every value; subgroup 0 is not counted.
  std::array<std::size_t, 256> group_members{};
  for (std::uint8_t g : subgroups) {
    if (g == 0) continue;
    ++squad_members;
    ++group_members[g];
  }

  for (std::size_t p = 0; p < subgroups.size(); ++p) {
    if (subgroups[p] == 0) continue;
    report::Generation& g = out[p];

    // What p gave each other squad member, averaged over its subgroup and over the whole squad.
    double group = 0.0, group_wasted = 0.0, squad = 0.0, squad_wasted = 0.0;
    for (const GenerationTotals::Cell& c : totals.given_by(boon, p)) {
      // Self cells feed only the self figures, never the group or squad sums.
      if (c.target == p) {
        g.self_pct = share(c.generated);
        g.self_wasted = share(c.wasted);
        continue;
      }
      if (subgroups[c.target] == 0) continue;
      const double gen = share(c.generated);
      const double lost = share(c.wasted);
      squad += gen;
      squad_wasted += lost;
      if (subgroups[c.target] == subgroups[p]) {
        group += gen;
        group_wasted += lost;
      }
    }
    // Minus one leaves p out; example: p's subgroup has 5 members and p gave 100% to two others,
    // so the group figure is 200/4 = 50%.
    const std::size_t group_size = group_members[subgroups[p]] - 1;
    const std::size_t squad_size = squad_members - 1;
    if (group_size > 0) {
      g.group_pct = group / double(group_size);
      g.group_wasted = group_wasted / double(group_size);
    }
    if (squad_size > 0) {
      g.squad_pct = squad / double(squad_size);
      g.squad_wasted = squad_wasted / double(squad_size);
    }
    // Only the wasted figures are rounded; the generated ones keep full precision.
    g.self_wasted = round_wasted(g.self_wasted);
    g.group_wasted = round_wasted(g.group_wasted);
    g.squad_wasted = round_wasted(g.squad_wasted);
  }
  return out;
}

double round_wasted(double value) {
  if (!std::isfinite(value)) return 0.0;
  // If value*1000 overflows to infinity, the check below turns it into 0.
  const double r = std::round(value * 1000.0) / 1000.0;
  return std::isfinite(r) ? r : 0.0;
}

}  // namespace tessar::analysis
