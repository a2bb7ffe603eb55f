// The buff simulator: turns the buff events of one target and one buff into the stacks that
// target carried. Two simulations share the event handling:
//   - simulate_stacks: how many stacks over time (a step function), for uptime and for reading a
//     buff's stack count at a hit's time;
//   - simulate_attributed: which source's stack was ticking when (active segments) and how much of
//     each source's applied duration was lost to overwriting or removal (waste).
// Intensity buffs tick every stack at once; duration buffs queue their stacks and only the front
// one ticks. Callers choose capacity and mode; the simulations know nothing of buff ids.
//
// Typical use for a set of buffs (conditions on enemies, say):
//   BuffIdSet ids{720, 736, ...};
//   BuffEventList list = build_buff_events(in.log, in.history, ids);
//   auto groups = group_buff_events(list, ids.ids(), in.actors.enemy_alias, in.actors.enemy_keys.size(),
//                                   &in.actors);  // sources become player actor keys
//   for each (enemy, buff position): simulate_attributed(groups.of(enemy, pos), capacity, intensity, end);
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "util/address_index.hpp"
#include "analysis/buffs/events.hpp"
#include "evtc/event.hpp"
#include "evtc/log.hpp"

namespace tessar::analysis {

// ---- capacities ----------------------------------------------------------------------------

// The fallback when the log states no capacity: 9 for Swiftness, Fury, Aegis and Alacrity,
// 25 for Might and Stability, 5 for everything else.
std::uint32_t default_buff_capacity(std::uint32_t buff_id);
// A boon's capacity: the log's own value when it has one, else the default.
std::uint32_t boon_capacity(std::uint32_t buff_id, const CapacityMap& capacities);

// ---- grouping --------------------------------------------------------------------------------

// Buff events split per (target actor, buff), each list in log order, stored flat.
struct GroupedBuffEvents {
  std::size_t buff_count = 0;
  std::vector<BuffEvent> events;     // grouped: all lists back to back
  std::vector<std::size_t> offsets;  // list g spans [offsets[g], offsets[g + 1])

  std::span<const BuffEvent> of(std::size_t target, std::size_t buff_pos) const {
    const std::size_t g = target * buff_count + buff_pos;
    return std::span<const BuffEvent>(events).subspan(offsets[g], offsets[g + 1] - offsets[g]);
  }
};

// Groups the events of `list` by the target's actor index in `target_alias` (player_alias or
// enemy_alias of the ActorLookups; other targets are dropped) and by the position of the buff in
// `buff_ids`, which names each id once (ids the list does not track have no events). When
// `player_sources` is given, a source that is a player's address is replaced by that player's
// actor key, so all of one player's agents count as one source; other sources stay as they are.
GroupedBuffEvents group_buff_events(const BuffEventList& list, std::span<const std::uint32_t> buff_ids,
                                    const AddressIndex& target_alias, std::size_t target_count,
                                    const ActorLookups* player_sources = nullptr);

// ---- stack-count simulation ----------------------------------------------------------------

struct StackPoint {
  std::int64_t time;
  std::int32_t stacks;
};
// Change points: from each point's time on the target carries that many stacks (0 before the
// first point). Times never decrease and consecutive points differ in count.
using StackTimeline = std::vector<StackPoint>;

// `events` are one target's events of one buff, in log order (they are stably sorted by time
// here). Stacks still running at `end_time` expire there as far as they would have.
StackTimeline simulate_stacks(std::span<const BuffEvent> events, std::uint32_t capacity, bool intensity,
                              std::int64_t end_time);

// The count of the last point at or before `t` (a point at exactly `t` counts), 0 before any.
std::int32_t stacks_at(const StackTimeline& timeline, std::int64_t t);

// ---- source-attributed simulation ----------------------------------------------------------

struct ActiveSegment {
  std::uint64_t source;
  std::int64_t from;
  std::int64_t to;  // the source's stack ticked during [from, to]
};
struct WasteRecord {
  std::uint64_t source;
  std::uint64_t ms;  // applied duration lost to an overwrite at capacity or a removal
};
struct AttributedStacks {
  std::vector<ActiveSegment> segments;  // in the order the simulation closed them
  std::vector<WasteRecord> waste;
};

// Orders a duration buff's queue: higher priority ticks first. Regeneration uses the applier's
// healing power. Called once per application.
using SourcePriority = std::function<std::int16_t(std::uint64_t source)>;

// Same event handling as simulate_stacks, with each stack remembering its source. In duration
// mode, a non-empty `priority` turns on the priority ordering of the queue (Regeneration); it is
// ignored in intensity mode. Stacks still running at `end_time` are not waste.
AttributedStacks simulate_attributed(std::span<const BuffEvent> events, std::uint32_t capacity, bool intensity,
                                     std::int64_t end_time, const SourcePriority& priority = {});

// Both simulations from one run, when the queue has no priority order: what simulate_stacks and
// simulate_attributed (without `priority`) return.
struct StacksAndSources {
  StackTimeline stacks;
  AttributedStacks attributed;
};
StacksAndSources simulate_stacks_and_sources(std::span<const BuffEvent> events, std::uint32_t capacity,
                                             bool intensity, std::int64_t end_time);

// ---- healing power ----------------------------------------------------------------------------

// Agent address -> healing power (the third value of the agent's attribute block), read as signed.
class HealingPowerMap {
 public:
  explicit HealingPowerMap(std::span<const evtc::RawAgent> agents);
  std::int16_t of(std::uint64_t agent) const;  // 0 for an unknown agent

 private:
  AddressIndex power_;
};

}  // namespace tessar::analysis
