#include "analysis/buffs/events.hpp"

#include <algorithm>
#include <limits>
#include <optional>
#include <tuple>

#include "analysis/buffs/stack_catalog.hpp"
#include "evtc/event_time.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// Stack counts beyond this are treated as this many.
constexpr std::uint32_t kMaxCapacity = 99;

// The game writes this when a removed intensity stack's remaining time is unknown.
constexpr std::uint32_t kUnknownRemaining = 2147483647u;

std::uint32_t non_negative(std::int32_t v) { return v > 0 ? std::uint32_t(v) : 0u; }

bool eight_digits(std::string_view build) {
  return build.size() == 8 && std::all_of(build.begin(), build.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The agent behind a master instance id at `time`, or the event's own agent.
std::uint64_t resolve_master(std::uint64_t agent, std::uint16_t master, std::uint64_t time,
                             const evtc::InstanceHistory& history) {
  if (master == 0) return agent;
  return history.resolve(master, time).value_or(agent);
}

// Removals name a source only when the removing agent is known (an unknown one shows as
// dst_agent 0 with iff 2).
bool single_removal_counts(const evtc::CombatEvent& e) { return e.dst_agent != 0 || e.iff != 2; }

// A classic ordinary buff application or extension.
bool classic_buff_gain(const evtc::CombatEvent& e) {
  return e.is_statechange == 0 && e.buff != 0 && e.buff_damage == 0 && e.value > 0 && e.is_activation == 0 &&
         e.is_buff_remove == 0;
}

// What an event adds to the list, if anything: decided from its flags alone, so that the event
// can then be written straight into its place in the list (building it on the side and copying
// it in stalled on partly written stack slots, once per buff event of a big fight).
std::optional<BuffEventKind> classic_kind(const evtc::CombatEvent& e) {
  if (e.is_statechange == kBuffInitial) return BuffEventKind::Apply;
  if (e.is_statechange != 0) return std::nullopt;
  if (classic_buff_gain(e)) return e.is_offcycle != 0 ? BuffEventKind::Extend : BuffEventKind::Apply;
  if (e.is_activation != 0 || e.is_buff_remove == 0) return std::nullopt;
  if (e.is_buff_remove == kRemoveSingle) {
    if (!single_removal_counts(e)) return std::nullopt;
    return BuffEventKind::RemoveSingle;
  }
  if (e.is_buff_remove == kRemoveAll) return BuffEventKind::RemoveAll;
  return std::nullopt;  // manual removals say nothing about stacks
}

std::optional<BuffEventKind> new_encoding_kind(const evtc::CombatEvent& e) {
  switch (e.is_statechange) {
    case kBuffInitial:
    case kBuffApply:
      return BuffEventKind::Apply;
    case kBuffExtend:
      return BuffEventKind::Extend;
    case kBuffRemoveSingle:
      if (e.is_buff_remove != kRemoveSingle || !single_removal_counts(e)) return std::nullopt;
      return BuffEventKind::RemoveSingle;
    case kBuffRemoveAll:
      return BuffEventKind::RemoveAll;
    default:
      return std::nullopt;
  }
}

// Writes every field of `b`: list blocks are not initialised.
void fill(BuffEvent& b, const evtc::CombatEvent& e, BuffEventKind kind, const evtc::InstanceHistory& history) {
  b.time = std::int64_t(e.time);
  b.buff_id = e.skill_id;
  b.stack_id = e.pad;
  b.kind = kind;
  b.active = false;
  b.value = 0;
  b.new_remaining = 0;
  switch (kind) {
    case BuffEventKind::Apply:
    case BuffEventKind::Extend:
      b.target = e.dst_agent;
      b.source = resolve_master(e.src_agent, e.src_master_instance_id, e.time, history);
      b.value = non_negative(e.value);
      if (kind == BuffEventKind::Apply) b.active = e.is_shields != 0;
      if (kind == BuffEventKind::Extend) b.new_remaining = e.overstack_value;
      return;
    case BuffEventKind::RemoveSingle:
    case BuffEventKind::RemoveAll:
      b.target = e.src_agent;
      b.source = resolve_master(e.dst_agent, e.dst_master_instance_id, e.time, history);
      if (kind == BuffEventKind::RemoveSingle) b.value = non_negative(e.value);
      return;
  }
}

// One buff-information state change: records its buff's capacity when it states one.
void note_buff_capacity(const evtc::CombatEvent& e, CapacityMap& capacities) {
  // The maximum stack count travels in the master-instance field of these state changes.
  if (e.src_master_instance_id != 0) {
    capacities[e.skill_id] = std::min<std::uint32_t>(e.src_master_instance_id, kMaxCapacity);
  }
}

// ---- remaining-duration correction ----
//
// Since mid-2021 the game reports some single-stack removals of intensity buffs with a sentinel
// or the stack's full duration instead of what was left of it. Replaying the stack's own history
// (its application, the moments it became active or was reset, its extensions) recovers the
// remaining time.

struct StackKey {
  std::uint32_t buff_id;
  std::uint64_t target;
  std::uint32_t stack_id;
  auto operator<=>(const StackKey&) const = default;
};

struct Application {
  StackKey key;
  std::int64_t time;
  std::int64_t applied;
  std::int64_t base;
};

struct StackChange {
  StackKey key;
  std::int64_t time;
  std::int64_t value;  // extensions only
  bool extension;
};

constexpr std::uint32_t kFilterBits = 1u << 16;

std::uint32_t filter_bit(const StackKey& k) {
  const std::uint64_t h = (k.target ^ (std::uint64_t(k.stack_id) << 32 | k.buff_id)) * 0x9E3779B97F4A7C15ULL;
  return std::uint32_t(h >> 48);
}

bool corrected_kind(std::uint32_t buff_id) {
  const BuffStackInfo* info = find_buff_stack(buff_id);
  return info && info->kind >= 3 && info->kind <= 5;
}

template <class Record>
void sort_by_key_then_time(std::vector<Record>& v) {
  std::stable_sort(v.begin(), v.end(), [](const Record& a, const Record& b) {
    return std::tie(a.key, a.time) < std::tie(b.key, b.time);
  });
}

template <class Record>
std::span<const Record> records_of(const std::vector<Record>& v, const StackKey& key) {
  auto lo = std::lower_bound(v.begin(), v.end(), key, [](const Record& r, const StackKey& k) { return r.key < k; });
  auto hi = std::upper_bound(lo, v.end(), key, [](const StackKey& k, const Record& r) { return k < r.key; });
  return std::span<const Record>(lo, hi);
}

// The stack history that the correction replays, gathered during the extraction pass.
struct StackHistory {
  std::vector<Application> applications;
  std::vector<StackChange> changes;

  void collect(const evtc::CombatEvent& e, bool new_encoding, bool base_from_value);
  void correct(BuffEventList& list);
};

void StackHistory::collect(const evtc::CombatEvent& e, bool new_encoding, bool base_from_value) {
  const std::int64_t t = std::int64_t(e.time);
  switch (e.is_statechange) {
    case kBuffInitial:
      applications.push_back({{e.skill_id, e.dst_agent, e.pad}, t, e.value, base_from_value ? e.value : e.buff_damage});
      return;
    case kStackActive:
      changes.push_back({{e.skill_id, e.src_agent, std::uint32_t(e.dst_agent)}, t, 0, false});
      return;
    case kStackReset:
      changes.push_back({{e.skill_id, e.src_agent, e.pad}, t, 0, false});
      return;
    case kBuffApply:
      if (new_encoding) applications.push_back({{e.skill_id, e.dst_agent, e.pad}, t, e.value, e.value});
      return;
    case kBuffExtend:
      if (new_encoding) changes.push_back({{e.skill_id, e.dst_agent, e.pad}, t, non_negative(e.value), true});
      return;
    default:
      break;
  }
  if (!new_encoding && classic_buff_gain(e)) {
    if (e.is_offcycle == 0) {
      applications.push_back({{e.skill_id, e.dst_agent, e.pad}, t, e.value, e.value});
    } else {
      changes.push_back({{e.skill_id, e.dst_agent, e.pad}, t, non_negative(e.value), true});
    }
  }
}

void StackHistory::correct(BuffEventList& list) {
  if (applications.empty()) return;
  // Each removal is corrected on its own, so the events are visited id by id, and only the ids
  // whose removals can be corrected: the buff's kind is looked up once per id, not per event.
  const auto for_each_eligible = [&list](auto&& f) {
    for (std::size_t i = 0; i < list.ids.size(); ++i) {
      if (!corrected_kind(list.ids[i])) continue;
      // Every single removal of kind 5 is replayed; of kinds 3 and 4, those with the sentinel.
      const bool every_removal = find_buff_stack(list.ids[i])->kind == 5;
      for (const BuffEventRun run : list.runs[i]) {
        for (BuffEvent& b : run) {
          if (b.kind == BuffEventKind::RemoveSingle && (every_removal || b.value == kUnknownRemaining)) f(b);
        }
      }
    }
  };
  // Only the stacks that such a removal names are replayed: their history is kept and sorted,
  // the rest (most of it, in a big fight) is dropped unsorted.
  std::vector<StackKey> replayed;
  for_each_eligible([&](const BuffEvent& b) { replayed.push_back({b.buff_id, b.target, b.stack_id}); });
  if (replayed.empty()) return;
  std::sort(replayed.begin(), replayed.end());
  replayed.erase(std::unique(replayed.begin(), replayed.end()), replayed.end());
  // Most of the history belongs to other stacks: a bit per hashed key turns those away before
  // the search.
  std::vector<std::uint64_t> maybe(kFilterBits / 64, 0);
  for (const StackKey& k : replayed) maybe[filter_bit(k) / 64] |= std::uint64_t(1) << (filter_bit(k) % 64);
  const auto not_replayed = [&](const auto& r) {
    const std::uint32_t bit = filter_bit(r.key);
    return (maybe[bit / 64] >> (bit % 64) & 1) == 0 || !std::binary_search(replayed.begin(), replayed.end(), r.key);
  };
  std::erase_if(applications, not_replayed);
  std::erase_if(changes, not_replayed);
  sort_by_key_then_time(applications);
  sort_by_key_then_time(changes);

  for_each_eligible([&](BuffEvent& b) {
    const StackKey key{b.buff_id, b.target, b.stack_id};
    const auto apps = records_of(applications, key);
    // The latest application at or before the removal (equal times: the later one in the log).
    auto after = std::upper_bound(apps.begin(), apps.end(), b.time,
                                  [](std::int64_t t, const Application& a) { return t < a.time; });
    if (after == apps.begin()) return;
    const Application& app = *std::prev(after);

    std::int64_t accumulated = app.base;
    std::int64_t previous = app.time;
    for (const auto& c : records_of(changes, key)) {
      if (c.time >= app.time && c.time <= b.time) accumulated += c.extension ? c.value : -(c.time - previous);
      previous = c.time;
    }
    if (accumulated != std::int64_t(b.value)) return;
    const std::int64_t remaining = app.applied - (b.time - app.time) + (accumulated - app.base);
    b.value = std::uint32_t(std::clamp<std::int64_t>(remaining, 0, std::numeric_limits<std::uint32_t>::max()));
  });
}

}  // namespace

BuffIdSet::BuffIdSet(std::span<const std::uint32_t> ids) : ids_(ids.begin(), ids.end()) {
  std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  if (ids_.empty()) return;
  min_ = ids_.front();
  max_ = ids_.back();
  // Every event is tested, so a table over the ids' range replaces the search when it stays small.
  constexpr std::uint32_t kMaxTableRange = 1u << 20;
  if (max_ - min_ < kMaxTableRange && ids_.size() < 0xFFFF) {
    slots_.assign(std::size_t(max_ - min_) + 1, 0);
    for (std::size_t i = 0; i < ids_.size(); ++i) slots_[ids_[i] - min_] = std::uint16_t(i + 1);
  }
}

std::size_t BuffIdSet::search(std::uint32_t id) const {
  const auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
  return it != ids_.end() && *it == id ? std::size_t(it - ids_.begin()) : kAbsent;
}

BuffEventList build_buff_events(const evtc::ParsedLog& log, const evtc::InstanceHistory& history,
                                const BuffIdSet& tracked) {
  const std::span<const evtc::CombatEvent> events = log.events;
  const std::string_view build = log.build;
  const bool new_encoding = evtc::new_event_encoding(build);
  // Only stacks that became active or were reset can be corrected: a log without such state
  // changes keeps no stack history at all.
  const bool stack_events = !log.state_changes.of(kStackActive).empty() || !log.state_changes.of(kStackReset).empty();
  const bool correct = stack_events && eight_digits(build) && build > std::string_view("20210529");
  const bool base_from_value = build < std::string_view("20231107");
  const evtc::TimeWindow window = evtc::time_window(events);
  BuffEventList list;
  StackHistory stacks;
  // The tracked ids whose removals the correction may rewrite, decided once per id, not per event.
  std::vector<std::uint32_t> corrected_ids;
  for (const std::uint32_t id : tracked.ids()) {
    if (corrected_kind(id)) corrected_ids.push_back(id);
  }
  const BuffIdSet corrected(corrected_ids);
  list.ids.assign(tracked.ids().begin(), tracked.ids().end());
  list.runs.resize(list.ids.size());
  for (const auto& e : events) {
    const std::size_t index = tracked.index_of(e.skill_id);
    if (index == BuffIdSet::kAbsent) continue;
    // Buff information carries no time (recorders write 0); everything else here is timed.
    if (e.is_statechange == kBuffInformation) note_buff_capacity(e, list.capacities);
    if (!evtc::within_reach(window, e.time)) continue;
    if (const auto kind = new_encoding ? new_encoding_kind(e) : classic_kind(e)) {
      std::vector<BuffEventRun>& runs = list.runs[index];
      if (runs.empty() || runs.back().size() == BuffEventList::kBlockEvents) {
        list.blocks.push_back(std::make_unique_for_overwrite<BuffEvent[]>(BuffEventList::kBlockEvents));
        runs.emplace_back(list.blocks.back().get(), 0);
      }
      BuffEventRun& run = runs.back();
      run = BuffEventRun(run.data(), run.size() + 1);
      fill(run.back(), e, *kind, history);
    }
    if (correct && corrected.contains(e.skill_id)) stacks.collect(e, new_encoding, base_from_value);
  }
  if (correct) stacks.correct(list);
  return list;
}

}  // namespace tessar::analysis
