#include "analysis/buffs/boon_states.hpp"

#include <algorithm>
#include <map>
#include <span>
#include <string>

#include "evtc/game_ids.hpp"

namespace tessar::analysis {

namespace {

// Appends a point (time after the log start, value) to a series that starts at (0, 0): the first
// point after the start is always kept; later, a point at the last point's time replaces its
// value and a point repeating the last value is skipped.
void add_point(report::StepSeries& s, std::int64_t time, std::int64_t log_start, std::int64_t value) {
  const std::int64_t r = time > log_start ? time - log_start : 0;
  if (s.size() == 1) {
    s.push_back({r, value});
  } else if (s.back().time == r) {
    s.back().value = value;
  } else if (s.back().value != value) {
    s.push_back({r, value});
  }
}

struct Change {
  std::int64_t time;
  std::int64_t delta;
};

// The stacks one source held: +1 at each of its segments' start, -1 at the end, summed per time.
report::StepSeries source_series(std::span<Change> changes, std::int64_t log_start) {
  // A duration boon's segments close in time order, so its changes mostly are already.
  const auto earlier = [](const Change& a, const Change& b) { return a.time < b.time; };
  // A merge sort: a nearly sorted list (an intensity boon's, say) costs it little.
  if (!std::is_sorted(changes.begin(), changes.end(), earlier)) std::stable_sort(changes.begin(), changes.end(), earlier);
  report::StepSeries out{{0, 0}};
  std::int64_t total = 0;
  bool any = false;
  std::int64_t last = 0;
  for (std::size_t i = 0; i < changes.size();) {
    const std::int64_t t = changes[i].time;
    for (; i < changes.size() && changes[i].time == t; ++i) total += changes[i].delta;
    const std::int64_t v = std::max<std::int64_t>(total, 0);
    if (!any || v != last) add_point(out, t, log_start, v);
    any = true;
    last = v;
  }
  return out;
}

// The value of a series at `t`: its last point at or before `t`, 0 before the first.
std::int64_t value_at(const report::StepSeries& s, std::size_t& cursor, std::int64_t t) {
  while (cursor < s.size() && s[cursor].time <= t) ++cursor;
  return cursor == 0 ? 0 : s[cursor - 1].value;
}

// Two sources of one name are shown as one: the sum of both at every time either changes.
report::StepSeries sum_series(const report::StepSeries& a, const report::StepSeries& b) {
  std::vector<std::int64_t> times;
  for (const auto& p : a) times.push_back(p.time);
  for (const auto& p : b) times.push_back(p.time);
  std::sort(times.begin(), times.end());
  times.erase(std::unique(times.begin(), times.end()), times.end());
  report::StepSeries out;
  std::size_t ia = 0, ib = 0;
  for (std::int64_t t : times) {
    const std::int64_t v = value_at(a, ia, t) + value_at(b, ib, t);
    if (out.empty() || out.back().value != v) out.push_back({t, v});
  }
  return out;
}

}  // namespace

BoonStatesBuilder::BoonStatesBuilder(const evtc::ParsedLog& log, const wvw::FightContext& context) {
  const ActorLookups actors = build_actor_lookups(context);
  player_keys_ = actors.player_keys;
  // Sources are named by their player's character; every other source is "UNKNOWN".
  for (std::size_t p = 0; p < player_keys_.size(); ++p) names_.emplace(player_keys_[p], context.players[p].character);
  if (!log.events.empty()) log_start_ = std::int64_t(log.events.front().time);
}

BoonReader BoonStatesBuilder::reader() {
  return [this](const BoonSimulation& s) { add(s); };
}

report::BoonStates BoonStatesBuilder::finish() && { return std::move(out_); }

void BoonStatesBuilder::add(const BoonSimulation& sim) {
  const evtc::BoonRow& boon = evtc::kBoons[sim.boon];
  const std::pair key{player_keys_[sim.player], boon.id};

  report::StepSeries stacks{{0, 0}};
  stacks.reserve(sim.stacks.size() + 1);
  for (const StackPoint& s : sim.stacks) add_point(stacks, s.time, log_start_, boon.intensity ? s.stacks : (s.stacks != 0));
  out_.stacks.emplace(key, std::move(stacks));

  // The states per source do not order Regeneration's queue by healing power, as generation does.
  AttributedStacks unordered;
  if (boon.id == evtc::kRegenerationId) {
    unordered = simulate_attributed(sim.events, sim.capacity, boon.intensity, sim.end_time);
  }
  const AttributedStacks& attributed = boon.id == evtc::kRegenerationId ? unordered : sim.attributed;

  // Each source's changes, in the order the simulation closed its segments, all in one buffer: a
  // boon has few sources and many segments. A source whose segments are all empty still has a
  // (flat) series.
  const std::vector<ActiveSegment>& segments = attributed.segments;
  std::map<std::uint64_t, std::uint32_t> slot_of;  // source -> its place among the sources' runs
  std::vector<std::uint32_t> slot_at(segments.size());
  for (std::size_t i = 0; i < segments.size(); ++i) {
    slot_at[i] = slot_of.try_emplace(segments[i].source, std::uint32_t(slot_of.size())).first->second;
  }
  std::vector<std::size_t> start(slot_of.size() + 1, 0);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (segments[i].from < segments[i].to) start[slot_at[i] + 1] += 2;
  }
  for (std::size_t k = 0; k < slot_of.size(); ++k) start[k + 1] += start[k];
  std::vector<Change> changes(start.back());
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const ActiveSegment& s = segments[i];
    if (s.from >= s.to) continue;
    changes[fill[slot_at[i]]++] = {s.from, +1};
    changes[fill[slot_at[i]]++] = {s.to, -1};
  }
  static const std::string kUnknown = "UNKNOWN";
  auto& by_name = out_.per_source[key];
  for (const auto& [source, slot] : slot_of) {
    const auto named = names_.find(source);
    const std::string& name = named != names_.end() ? named->second : kUnknown;
    const std::span<Change> own = std::span<Change>(changes).subspan(start[slot], start[slot + 1] - start[slot]);
    report::StepSeries series = source_series(own, log_start_);
    auto [it, inserted] = by_name.try_emplace(name);
    it->second = inserted ? std::move(series) : sum_series(it->second, series);
  }
}

}  // namespace tessar::analysis
