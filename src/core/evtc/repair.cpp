// Filling event agent addresses that the recorder left at 0 while the instance id is known.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

#include "evtc/log.hpp"
#include "util/address_index.hpp"

namespace tessar::evtc {

namespace {

// How far an event may lie outside an agent's observed lifetime and still be attributed to it.
constexpr std::uint64_t kToleranceMs = 300;

struct AgentSpan {
  std::uint64_t addr;
  // Empty (first after last) until the agent is observed: widening needs no test for that.
  std::uint64_t first_time = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t last_time = 0;
  std::uint16_t instance_id = 0;

  bool observed() const { return first_time <= last_time; }
};

void widen(AgentSpan& span, std::uint64_t time) {
  span.first_time = std::min(span.first_time, time);
  span.last_time = std::max(span.last_time, time);
}

struct SpanTable {
  std::vector<AgentSpan> spans;
  AddressIndex index;

  std::uint32_t find_or_add(std::uint64_t addr) {
    if (const std::uint32_t* found = index.find(addr)) return *found;
    index.set(addr, std::uint32_t(spans.size()));
    spans.push_back(AgentSpan{addr});
    return std::uint32_t(spans.size() - 1);
  }
};

// The span last observed on one side of the events: consecutive events mostly repeat an agent,
// so this spares most hash look-ups.
struct LastSpan {
  std::uint64_t addr = 0;  // 0 is never observed
  std::uint32_t index = 0;
};

// Runs twice per event of a log that misses agents: inlined, the repeated agent costs a compare.
[[gnu::always_inline]] inline void observe(SpanTable& table, LastSpan& last, std::uint64_t addr,
                                           std::uint16_t instance_id, std::uint64_t time) {
  if (addr != last.addr) {
    last = LastSpan{addr, table.find_or_add(addr)};
  }
  AgentSpan& span = table.spans[last.index];
  // The first id seen sticks: a later reuse of the address must not move it to another group.
  if (instance_id != 0 && span.instance_id == 0) span.instance_id = instance_id;
  widen(span, time);
}

using Candidates = std::map<std::uint16_t, std::vector<std::uint32_t>>;

// Writes the first candidate whose lifetime overlaps [t - 300, t + 300] into `agent`. Overlap,
// not "one window end inside the span": an agent seen only briefly, wholly inside the window, is
// still the one that held the id at that moment.
void resolve(const std::vector<std::size_t>& pending, std::span<CombatEvent> events, const Candidates& groups,
             std::vector<AgentSpan>& spans, bool source) {
  for (std::size_t pos : pending) {
    CombatEvent& e = events[pos];
    const std::uint16_t id = source ? e.src_instance_id : e.dst_instance_id;
    auto group = groups.find(id);
    if (group == groups.end()) continue;
    const std::uint64_t t = e.time;
    const std::uint64_t lo = t < kToleranceMs ? 0 : t - kToleranceMs;
    const std::uint64_t hi = t > std::numeric_limits<std::uint64_t>::max() - kToleranceMs
                                 ? std::numeric_limits<std::uint64_t>::max()
                                 : t + kToleranceMs;
    for (std::uint32_t s : group->second) {
      AgentSpan& span = spans[s];
      if (!span.observed() || span.first_time > hi || span.last_time < lo) continue;
      (source ? e.src_agent : e.dst_agent) = span.addr;
      widen(span, t);
      break;
    }
  }
}

}  // namespace

void find_missing_agents(std::span<const CombatEvent> events, std::size_t begin, std::size_t end,
                         MissingAgents& missing) {
  for (std::size_t i = begin; i < end; ++i) {
    const CombatEvent& e = events[i];
    if (e.src_agent == 0 && e.src_instance_id != 0 && is_source_kind(e.is_statechange)) missing.src.push_back(i);
    if (e.dst_agent == 0 && e.dst_instance_id != 0 && is_destination_kind(e.is_statechange)) missing.dst.push_back(i);
  }
}

void repair_events(std::span<const RawAgent> agents, std::span<CombatEvent> events, const MissingAgents& missing) {
  // Most logs miss no agent at all: they are spared the lifetimes, one hash look-up per event.
  if (missing.src.empty() && missing.dst.empty()) return;

  SpanTable table;
  table.spans.reserve(agents.size());
  for (const RawAgent& a : agents)
    if (a.addr != 0) table.find_or_add(a.addr);
  LastSpan last_src, last_dst;
  for (const CombatEvent& e : events) {
    if (e.src_agent != 0 && is_source_kind(e.is_statechange)) {
      observe(table, last_src, e.src_agent, e.src_instance_id, e.time);
    }
    if (e.dst_agent != 0 && is_destination_kind(e.is_statechange)) {
      observe(table, last_dst, e.dst_agent, e.dst_instance_id, e.time);
    }
  }

  Candidates groups;
  for (std::uint32_t s = 0; s < table.spans.size(); ++s)
    if (table.spans[s].instance_id != 0) groups[table.spans[s].instance_id].push_back(s);
  for (auto& [id, list] : groups) {
    std::stable_sort(list.begin(), list.end(), [&](std::uint32_t a, std::uint32_t b) {
      return table.spans[a].first_time < table.spans[b].first_time;
    });
  }

  resolve(missing.src, events, groups, table.spans, true);
  resolve(missing.dst, events, groups, table.spans, false);
}

}  // namespace tessar::evtc
