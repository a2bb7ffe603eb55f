#include "evtc/instance_history.hpp"

#include <algorithm>

namespace tessar::evtc {

using namespace kinds;

namespace {

constexpr std::size_t kInstanceIds = 65536;

// Events are only roughly time-ordered; keep the list sorted so look-ups can bisect.
[[gnu::noinline]] void insert_in_order(std::vector<InstanceHistory::Entry>& list, std::uint64_t time,
                                       std::uint64_t agent) {
  auto at = std::upper_bound(list.begin(), list.end(), time,
                             [](std::uint64_t t, const InstanceHistory::Entry& e) { return t < e.time; });
  list.insert(at, {time, agent});
}

// The common cases (the id's agent repeats, or a later entry) stay inline.
inline void add_entry(std::vector<InstanceHistory::Entry>& list, std::uint64_t time, std::uint64_t agent) {
  if (!list.empty()) {
    const InstanceHistory::Entry& last = list.back();
    if (last.agent == agent) return;
    if (time < last.time) return insert_in_order(list, time, agent);
  }
  list.push_back({time, agent});
}

}  // namespace

InstanceHistory InstanceHistory::build(std::span<const CombatEvent> events) {
  // A list only for the ids that occur: a log uses a few hundred of the 65536, and a small log
  // should not pay for the rest.
  constexpr std::uint32_t kUnused = 0xffffffffu;
  std::vector<std::uint32_t> slot_of(kInstanceIds, kUnused);  // instance id -> position in `lists`
  std::vector<std::vector<Entry>> lists;
  // Per list, the agent of its last entry, side by side: most events name an id's current agent
  // again, and this answers that without reaching into the list.
  std::vector<std::uint64_t> last_agent;
  const auto add = [&](std::uint16_t id, std::uint64_t time, std::uint64_t agent) {
    std::uint32_t& slot = slot_of[id];
    if (slot == kUnused) {
      slot = std::uint32_t(lists.size());
      lists.emplace_back();
      last_agent.push_back(agent);
    } else if (last_agent[slot] == agent) {
      return;
    }
    std::vector<Entry>& list = lists[slot];
    add_entry(list, time, agent);
    last_agent[slot] = list.back().agent;
  };
  for (const auto& e : events) {
    // Extension records reuse the instance fields for their own data.
    if (e.is_statechange == kExtension || e.is_statechange == kExtensionCombat) continue;
    if (e.src_instance_id != 0) add(e.src_instance_id, e.time, e.src_agent);
    if (e.dst_instance_id != 0) add(e.dst_instance_id, e.time, e.dst_agent);
  }
  // The ids that occur, ascending, from the slot table: a compare per id (noting each id as it
  // first appeared made the per-event step above too large to inline).
  std::vector<std::uint16_t> ids;
  for (std::size_t id = 1; id < kInstanceIds; ++id) {
    if (slot_of[id] != kUnused) ids.push_back(std::uint16_t(id));
  }

  InstanceHistory h;
  h.starts_.resize(kInstanceIds + 1);
  std::size_t total = 0;
  for (const auto& list : lists) total += list.size();
  h.entries_.reserve(total);
  // Walk the ids that occur ascending (the lists in id order, and so that a stable sort by
  // (agent, time) leaves, for each agent, the earliest entry first and, among equal times, the
  // one under the lower id); the ids between them start where the next list does.
  std::vector<AgentFirstSeen> seen;
  std::size_t filled = 0;  // starts_ is set below this id
  for (const std::uint16_t id : ids) {
    std::fill(h.starts_.begin() + std::ptrdiff_t(filled), h.starts_.begin() + id + 1, std::uint32_t(h.entries_.size()));
    filled = std::size_t(id) + 1;
    const std::vector<Entry>& entries = lists[slot_of[id]];
    h.entries_.insert(h.entries_.end(), entries.begin(), entries.end());
    for (const auto& entry : entries) {
      if (entry.agent == 0) continue;
      seen.push_back({entry.agent, {entry.time, static_cast<std::uint16_t>(id)}});
    }
  }
  std::stable_sort(seen.begin(), seen.end(), [](const AgentFirstSeen& a, const AgentFirstSeen& b) {
    return a.agent != b.agent ? a.agent < b.agent : a.seen.time < b.seen.time;
  });
  seen.erase(std::unique(seen.begin(), seen.end(),
                         [](const AgentFirstSeen& a, const AgentFirstSeen& b) { return a.agent == b.agent; }),
             seen.end());
  seen.shrink_to_fit();
  std::fill(h.starts_.begin() + std::ptrdiff_t(filled), h.starts_.end(), std::uint32_t(h.entries_.size()));
  h.first_seen_ = std::move(seen);
  return h;
}

std::optional<std::uint64_t> InstanceHistory::resolve(std::uint16_t instance_id, std::uint64_t time) const {
  if (instance_id == 0 || starts_.empty()) return std::nullopt;
  const Entry* first = entries_.data() + starts_[instance_id];
  const Entry* last = entries_.data() + starts_[instance_id + 1];
  const Entry* after = std::upper_bound(first, last, time,
                                        [](std::uint64_t t, const Entry& e) { return t < e.time; });
  if (after == first) return std::nullopt;
  return std::prev(after)->agent;
}

std::optional<InstanceHistory::FirstSeen> InstanceHistory::first_seen(std::uint64_t agent) const {
  auto it = std::lower_bound(first_seen_.begin(), first_seen_.end(), agent,
                             [](const AgentFirstSeen& s, std::uint64_t a) { return s.agent < a; });
  if (it == first_seen_.end() || it->agent != agent) return std::nullopt;
  return it->seen;
}

}  // namespace tessar::analysis
