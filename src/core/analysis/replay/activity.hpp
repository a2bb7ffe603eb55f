// Each player actor's first and last activity and its downed and dead spans, for the EI document.
#pragma once
#include <algorithm>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/replay/status_intervals.hpp"
#include "evtc/classify.hpp"
#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// Gathers the records event by event, so that a scan of the events made for something else (the
// combat replay) can fill them too.
class ActivityScan {
 public:
  ActivityScan(std::size_t players, std::span<const evtc::CombatEvent> events)
      : log_start_(events.empty() ? 0 : events.front().time),
        log_end_(wvw::fight_duration_ms(events)),
        records_(players),
        changes_(players) {
    // A player no event names keeps first > last until finish() sets both to 0.
    for (report::ActivityRecord& r : records_) r.first_activity_ms = ~std::uint64_t(0);
  }

  // An event player actor `player` is the source of: its earliest and latest such event bound its
  // activity, and its status changes give its spans.
  void add(std::uint32_t player, const evtc::CombatEvent& e) {
    const std::uint64_t t = relative(e);
    report::ActivityRecord& r = records_[player];
    r.first_activity_ms = std::min(r.first_activity_ms, t);
    r.last_activity_ms = std::max(r.last_activity_ms, t);
    if (is_status_change(e.is_statechange)) changes_[player].push_back({t, e.is_statechange});
  }

  // A strike that downed player actor `player`, its target (evtc::is_downing_hit): some logs know
  // the down from nothing else.
  void add_downing_hit(std::uint32_t player, const evtc::CombatEvent& e) {
    changes_[player].push_back({relative(e), kDowningHit});
  }

  // The events in [begin, end) by their resolved sides' players (ActorLookups' `player_alias`, in
  // which an address claimed by two player actors counts for the later).
  void scan(std::span<const evtc::CombatEvent> events, std::span<const EventSides> sides, std::size_t begin,
            std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const EventSides& s = sides[i];
      if (s.src_player != kNoActor) add(std::uint32_t(s.src_player), events[i]);
      if (s.dst_player != kNoActor && evtc::is_downing_hit(events[i])) {
        add_downing_hit(std::uint32_t(s.dst_player), events[i]);
      }
    }
  }

  // One record per player actor, in the fight context's order.
  std::vector<report::ActivityRecord> finish();

 private:
  std::uint64_t relative(const evtc::CombatEvent& e) const { return e.time > log_start_ ? e.time - log_start_ : 0; }

  std::uint64_t log_start_;
  std::uint64_t log_end_;  // the last event's time
  std::vector<report::ActivityRecord> records_;
  std::vector<std::vector<StatusChange>> changes_;
};

}  // namespace tessar::analysis
