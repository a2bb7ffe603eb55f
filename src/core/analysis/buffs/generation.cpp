#include "analysis/buffs/generation.hpp"

#include <algorithm>
#include <cmath>

namespace tessar::analysis {

FightWindow fight_window(std::span<const evtc::CombatEvent> events) {
  if (events.empty()) return {};
  return {std::int64_t(events.front().time), std::int64_t(events.back().time)};
}

Uptime uptime_of(const StackTimeline& timeline, FightWindow window) {
  if (window.end <= window.start) return {};
  std::uint64_t present = 0;  // ms with at least one stack
  std::uint64_t stack_ms = 0;  // sum of stacks x ms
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

std::vector<report::Generation> generation_results(const GenerationTotals& totals, std::size_t boon,
                                                   std::span<const std::uint8_t> subgroups, FightWindow window) {
  std::vector<report::Generation> out(subgroups.size());
  // Duration boons read as percent of the window covered, intensity boons as stacks.
  const double k = evtc::kBoons[boon].intensity ? 1.0 : 100.0;
  const double w = window.end > window.start ? double(window.end - window.start) : 1.0;
  const auto share = [&](std::uint64_t ms) { return k * double(ms) / w; };

  for (std::size_t p = 0; p < subgroups.size(); ++p) {
    if (subgroups[p] == 0) continue;
    report::Generation& g = out[p];
    g.self_pct = share(totals.generated(p, boon, p));
    g.self_wasted = share(totals.wasted(p, boon, p));

    // What p gave each other squad member, averaged over its subgroup and over the whole squad.
    double group = 0.0, group_wasted = 0.0, squad = 0.0, squad_wasted = 0.0;
    std::size_t group_size = 0, squad_size = 0;
    for (std::size_t x = 0; x < subgroups.size(); ++x) {
      if (x == p || subgroups[x] == 0) continue;
      const double gen = share(totals.generated(x, boon, p));
      const double lost = share(totals.wasted(x, boon, p));
      squad += gen;
      squad_wasted += lost;
      ++squad_size;
      if (subgroups[x] == subgroups[p]) {
        group += gen;
        group_wasted += lost;
        ++group_size;
      }
    }
    if (group_size > 0) {
      g.group_pct = group / double(group_size);
      g.group_wasted = group_wasted / double(group_size);
    }
    if (squad_size > 0) {
      g.squad_pct = squad / double(squad_size);
      g.squad_wasted = squad_wasted / double(squad_size);
    }
    g.self_wasted = round_wasted(g.self_wasted);
    g.group_wasted = round_wasted(g.group_wasted);
    g.squad_wasted = round_wasted(g.squad_wasted);
  }
  return out;
}

double round_wasted(double value) {
  if (!std::isfinite(value)) return 0.0;
  const double r = std::round(value * 1000.0) / 1000.0;
  return std::isfinite(r) ? r : 0.0;
}

}  // namespace tessar::analysis
