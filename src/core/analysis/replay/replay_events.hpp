// What the combat replay reads from every event: each tracked actor's first and last event, and
// the players' activity records. The driver's block loop gathers it from the events' resolved sides
// while each block is in the cache, so the replay need not read the whole table and look each
// agent up again.
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/replay/activity.hpp"
#include "evtc/event_time.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// An actor's first and last event, in ms after the log start; first > last when there is none.
struct ActorBounds {
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t last = std::numeric_limits<std::int64_t>::min();
  void note(std::int64_t t) {
    first = std::min(first, t);
    last = std::max(last, t);
  }
};

// The replay's records are the players, then the enemy players, in the fight context's order.
struct ReplayEvents {
  std::vector<ActorBounds> bounds;  // per replay record
  std::vector<report::ActivityRecord> activity;  // per player
};

class ReplayEventScan {
 public:
  ReplayEventScan(const wvw::FightContext& context, std::span<const evtc::CombatEvent> events);

  // Whether the events' resolved sides name the replay's actors: they do unless an address belongs
  // to two players or to two other actors, where the sides name the later and the replay the first.
  static bool sides_agree(const wvw::FightContext& context);

  // One event, its source's player index (kNoActor when none), and the replay records of its
  // source and destination (kNoActor when untracked), each asked only when its kind names that agent.
  template <class Source, class Destination>
  void add(const evtc::CombatEvent& e, std::int32_t player, Source&& source, Destination&& destination) {
    if (player != kNoActor) activity_.add(std::uint32_t(player), e);
    if (!evtc::within_reach(window_, e.time)) return;
    const std::uint8_t kind = e.is_statechange;
    const std::int32_t src = evtc::is_source_kind(kind) ? source() : kNoActor;
    const std::int32_t dst = evtc::is_destination_kind(kind) ? destination() : kNoActor;
    if (src == kNoActor && dst == kNoActor) return;
    const std::int64_t d = std::int64_t(e.time) - log_start_;
    if (src != kNoActor) bounds_[std::size_t(src)].note(d);
    if (dst != kNoActor) bounds_[std::size_t(dst)].note(d);
  }

  // A strike that downed player `player` (evtc::is_downing_hit): its span in the activity record.
  void add_downing_hit(std::int32_t player, const evtc::CombatEvent& e) {
    if (player != kNoActor) activity_.add_downing_hit(std::uint32_t(player), e);
  }

  // The events in [begin, end) by their resolved sides; only when sides_agree().
  void scan(std::span<const evtc::CombatEvent> events, std::span<const EventSides> sides, std::size_t begin,
            std::size_t end);

  ReplayEvents finish() &&;

 private:
  std::int32_t record_of(std::int32_t player, std::int32_t enemy) const {
    return player != kNoActor ? player : enemy != kNoActor ? enemy_record_[std::size_t(enemy)] : kNoActor;
  }

  evtc::TimeWindow window_;
  std::int64_t log_start_;
  std::vector<std::int32_t> enemy_record_;  // enemy index -> replay record, kNoActor for non-players
  std::vector<ActorBounds> bounds_;
  ActivityScan activity_;
};

}  // namespace tessar::analysis
