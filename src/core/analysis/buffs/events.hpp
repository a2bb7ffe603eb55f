// The buff event list: every application, extension and removal of a set of tracked buffs, read
// from either event encoding, with sources resolved to their masters.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "evtc/instance_history.hpp"
#include "evtc/event.hpp"
#include "evtc/log.hpp"
#include "util/bytes.hpp"

namespace tessar::analysis {

enum class BuffEventKind : std::uint8_t { Apply = 0, RemoveSingle = 1, RemoveAll = 2, Extend = 3 };

struct BuffEvent {
  std::int64_t time = 0;
  std::uint64_t target = 0;  // the agent that carries (or carried) the buff
  std::uint64_t source = 0;  // who applied, extended or removed it, after master resolution
  std::uint32_t buff_id = 0;
  std::uint32_t stack_id = 0;  // the event's pad; only the remaining-duration correction reads it
  BuffEventKind kind = BuffEventKind::Apply;
  bool active = false;              // Apply: the new stack becomes the ticking one
  std::uint32_t value = 0;          // Apply: duration; RemoveSingle: remaining; Extend: added
  std::uint32_t new_remaining = 0;  // Extend: the stack's remaining duration afterwards
};

// A small set of buff ids, looked up once per event while the list is built and grouped.
class BuffIdSet {
 public:
  BuffIdSet() = default;
  explicit BuffIdSet(std::span<const std::uint32_t> ids);
  BuffIdSet(std::initializer_list<std::uint32_t> ids) : BuffIdSet(std::span<const std::uint32_t>(ids.begin(), ids.size())) {}

  // The position of `id` in ids(), or kAbsent.
  static constexpr std::size_t kAbsent = std::size_t(-1);
  std::size_t index_of(std::uint32_t id) const {
    if (id < min_ || id > max_) return kAbsent;
    if (!slots_.empty()) return std::size_t(slots_[id - min_]) - 1;  // a free slot (0) gives kAbsent
    return search(id);
  }
  bool contains(std::uint32_t id) const { return index_of(id) != kAbsent; }
  std::span<const std::uint32_t> ids() const { return ids_; }  // ascending

 private:
  std::size_t search(std::uint32_t id) const;

  std::vector<std::uint32_t> ids_;
  std::uint32_t min_ = 1, max_ = 0;  // empty range until ids are given
  std::vector<std::uint16_t> slots_;  // per id in [min_, max_], its index + 1 (0: absent), when that range is small
};

// Buff id -> most stacks a target can carry, from the log's buff-information state changes of
// tracked buffs (a later one wins; capped at 99; a zero maximum is ignored).
using CapacityMap = std::map<std::uint32_t, std::uint32_t>;

// Some of one id's events, in log order.
using BuffEventRun = std::span<BuffEvent>;

// The buff events of one call and the capacities the log states for their buffs. A call builds
// it once, for every id its passes read, and each pass picks its own ids out of it: an id's events
// and capacity do not depend on which other ids were tracked.
struct BuffEventList {
  // Each id's events lie in blocks of their own, filled in log order as the log is read, so that
  // a reader of a few ids reads only theirs, front to back, without the list being reordered.
  static constexpr std::size_t kBlockEvents = 512;

  CapacityMap capacities;
  std::vector<std::uint32_t> ids;                   // ascending
  std::vector<std::vector<BuffEventRun>> runs;      // per id of `ids`, its blocks' filled parts
  std::vector<std::unique_ptr<BuffEvent[]>> blocks;

  // The events of `id`, in log order, as runs (none for an id not tracked or without events).
  std::span<const BuffEventRun> runs_of(std::uint32_t id) const {
    const auto it = std::lower_bound(ids.begin(), ids.end(), id);
    if (it == ids.end() || *it != id) return {};
    return runs[std::size_t(it - ids.begin())];
  }
};

// The buff events of the tracked ids, in log order, with the remaining-duration correction
// already applied; events timed out of the fight's reach (evtc::within_reach) are not read.
// The header's build text picks the encoding. The capacities are gathered in the same pass,
// saving a scan of a big log.
BuffEventList build_buff_events(const evtc::ParsedLog& log, const evtc::InstanceHistory& history,
                                const BuffIdSet& tracked);

}  // namespace tessar::analysis
