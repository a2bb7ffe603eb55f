#include "analysis/replay/activity.hpp"

#include <algorithm>

#include "util/address_index.hpp"
#include "analysis/replay/status_intervals.hpp"

namespace tessar::analysis {

std::vector<report::ActivityRecord> build_activity_records(std::span<const evtc::CombatEvent> events,
                                                           const wvw::FightContext& context) {
  const std::size_t count = context.players.size();
  AddressIndex player_of;
  for (std::size_t i = 0; i < count; ++i) {
    for (std::uint64_t addr : context.players[i].addresses) player_of.set(addr, std::uint32_t(i));
  }

  // One scan for every player at once: the earliest and latest event it is the source of, and
  // its status changes.
  const std::uint64_t log_start = events.empty() ? 0 : events.front().time;
  std::vector<report::ActivityRecord> records(count);
  std::vector<bool> seen(count, false);
  std::vector<std::vector<StatusChange>> changes(count);
  for (const evtc::CombatEvent& e : events) {
    const std::uint32_t* i = player_of.find(e.src_agent);
    if (!i) continue;
    const std::uint64_t t = e.time > log_start ? e.time - log_start : 0;
    report::ActivityRecord& r = records[*i];
    if (!seen[*i]) {
      r.first_activity_ms = r.last_activity_ms = t;
      seen[*i] = true;
    } else {
      r.first_activity_ms = std::min(r.first_activity_ms, t);
      r.last_activity_ms = std::max(r.last_activity_ms, t);
    }
    if (is_status_change(e.is_statechange)) changes[*i].push_back({t, e.is_statechange});
  }
  for (std::size_t i = 0; i < count; ++i) {
    StatusIntervals spans = close_status_intervals(std::move(changes[i]));
    records[i].down_intervals = std::move(spans.down);
    records[i].dead_intervals = std::move(spans.dead);
  }
  return records;
}

}  // namespace tessar::analysis
