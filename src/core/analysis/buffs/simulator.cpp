#include "analysis/buffs/simulator.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "analysis/buffs/stack_catalog.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// A removal names the remaining time it saw; the stack it removed may differ from our replay by
// a few milliseconds of clock skew.
constexpr std::int64_t kRemovalTolerance = 14;

// Recorders write this duration for a buff that has no set end (an Aegis that lasts until it
// blocks). Such a stack has no meaningful remainder, so losing it wastes nothing.
constexpr std::uint32_t kNoSetDuration = 2147483647u;
bool without_set_duration(const BuffEvent& e) { return e.value >= kNoSetDuration; }

// Events of one (target, buff) pair in time order, equal times keeping log order. Logs are
// nearly always in time order already, so the copy is rarely needed.
std::span<const BuffEvent> time_ordered(std::span<const BuffEvent> events, std::vector<BuffEvent>& storage) {
  const auto earlier = [](const BuffEvent& a, const BuffEvent& b) { return a.time < b.time; };
  if (std::is_sorted(events.begin(), events.end(), earlier)) return events;
  storage.assign(events.begin(), events.end());
  std::stable_sort(storage.begin(), storage.end(), earlier);
  return storage;
}

// What a simulation reports. The stack-count simulation keeps the count changes; the
// source-attributed one keeps segments and waste. Both run the same event handling below.
struct TimelineSink {
  StackTimeline points;

  void count(std::int64_t t, std::size_t n) {
    const auto stacks = std::int32_t(n);
    if (points.empty() || points.back().stacks != stacks) points.push_back({t, stacks});
  }
  void segment(std::uint64_t, std::int64_t, std::int64_t) {}
  void waste(std::uint64_t, std::int64_t) {}
};

struct AttributedSink {
  AttributedStacks out;

  void count(std::int64_t, std::size_t) {}
  void segment(std::uint64_t source, std::int64_t from, std::int64_t to) { out.segments.push_back({source, from, to}); }
  void waste(std::uint64_t source, std::int64_t ms) { out.waste.push_back({source, std::uint64_t(std::max<std::int64_t>(0, ms))}); }
};

// Both at once, from one run of the event handling.
struct BothSink {
  TimelineSink timeline;
  AttributedSink attributed;

  void count(std::int64_t t, std::size_t n) { timeline.count(t, n); }
  void segment(std::uint64_t source, std::int64_t from, std::int64_t to) { attributed.segment(source, from, to); }
  void waste(std::uint64_t source, std::int64_t ms) { attributed.waste(source, ms); }
};

// ---- intensity: every stack ticks on its own ----

struct IntensityStack {
  std::int64_t start;
  std::int64_t duration;
  std::uint64_t source;
  bool endless;  // applied without a set duration
  std::int64_t end() const { return start + duration; }
};

template <class Sink>
class IntensitySim {
 public:
  IntensitySim(std::uint32_t capacity, Sink& sink) : capacity_(capacity), sink_(sink) {}

  // Stacks run out in order of their ends; on equal ends the earlier one in the list goes first.
  void expire(std::int64_t t) {
    for (;;) {
      std::size_t best = stacks_.size();
      for (std::size_t i = 0; i < stacks_.size(); ++i) {
        if (stacks_[i].end() <= t && (best == stacks_.size() || stacks_[i].end() < stacks_[best].end())) best = i;
      }
      if (best == stacks_.size()) return;
      const IntensityStack s = stacks_[best];
      stacks_.erase(stacks_.begin() + std::ptrdiff_t(best));
      sink_.segment(s.source, s.start, s.end());
      sink_.count(s.end(), stacks_.size());
    }
  }

  void handle(const BuffEvent& e) {
    const std::int64_t t = e.time;
    switch (e.kind) {
      case BuffEventKind::Apply:
        if (stacks_.size() < capacity_) {
          stacks_.push_back({t, e.value, e.source, without_set_duration(e)});
          sink_.count(t, stacks_.size());
        } else {
          // Full: the stack closest to running out makes room.
          IntensityStack& s = stacks_[soonest_end()];
          lose(s, t);
          s = {t, e.value, e.source, without_set_duration(e)};
        }
        return;
      case BuffEventKind::RemoveSingle: {
        std::size_t best = stacks_.size();
        for (std::size_t i = 0; i < stacks_.size(); ++i) {
          const std::int64_t off = stacks_[i].end() - t - std::int64_t(e.value);
          if (std::abs(off) <= kRemovalTolerance && (best == stacks_.size() || stacks_[i].end() < stacks_[best].end())) {
            best = i;
          }
        }
        if (best == stacks_.size()) return;
        lose(stacks_[best], t);
        stacks_.erase(stacks_.begin() + std::ptrdiff_t(best));
        sink_.count(t, stacks_.size());
        return;
      }
      case BuffEventKind::RemoveAll:
        if (stacks_.empty()) return;
        for (const auto& s : stacks_) lose(s, t);
        stacks_.clear();
        sink_.count(t, 0);
        return;
      case BuffEventKind::Extend: {
        const std::int64_t added = e.value;
        const std::int64_t now_left = e.new_remaining;
        if (stacks_.size() < capacity_ && (stacks_.empty() || added >= now_left)) {
          // The extended stack is one we never saw applied: it starts here with what it has left.
          stacks_.push_back({t, now_left, e.source, false});
          sink_.count(t, stacks_.size());
        } else if (!stacks_.empty()) {
          // The stack whose remaining time plus the addition best matches the reported remainder.
          std::size_t best = 0;
          std::int64_t best_off = std::numeric_limits<std::int64_t>::max();
          for (std::size_t i = 0; i < stacks_.size(); ++i) {
            const std::int64_t off = std::abs(stacks_[i].end() + added - now_left - t);
            if (off < best_off) {
              best = i;
              best_off = off;
            }
          }
          stacks_[best].duration = std::max<std::int64_t>(0, stacks_[best].duration + added);
        }
        return;
      }
    }
  }

  void finish(std::int64_t end_time) {
    expire(end_time);
    // Still running when the log ends: it ticked up to the end, and nothing of it was lost.
    for (const auto& s : stacks_) sink_.segment(s.source, s.start, std::max(end_time, s.start));
  }

 private:
  std::size_t soonest_end() const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < stacks_.size(); ++i) {
      if (stacks_[i].end() < stacks_[best].end()) best = i;
    }
    return best;
  }
  // A stack cut short at t: it ticked until t and the rest of it is waste.
  void lose(const IntensityStack& s, std::int64_t t) {
    sink_.segment(s.source, s.start, t);
    if (!s.endless) sink_.waste(s.source, s.end() - t);
  }

  std::uint32_t capacity_;
  Sink& sink_;
  std::vector<IntensityStack> stacks_;  // insertion order
};

// ---- duration: stacks queue, only the front one ticks ----

struct QueuedStack {
  std::int64_t remaining;
  std::uint64_t source;
  std::uint64_t sequence;  // which application made it
  std::int16_t priority;
  bool endless;  // applied without a set duration
};

template <class Sink>
class DurationSim {
 public:
  DurationSim(std::uint32_t capacity, std::int64_t start, const SourcePriority* priority, Sink& sink)
      : capacity_(capacity), cursor_(start), priority_(priority), sink_(sink) {}

  // Lets the front stack tick from the cursor up to t.
  void advance(std::int64_t t) {
    while (cursor_ < t && !queue_.empty()) {
      QueuedStack& front = queue_.front();
      if (front.remaining <= t - cursor_) {
        const std::int64_t used = front.remaining;
        sink_.segment(front.source, cursor_, cursor_ + used);
        queue_.erase(queue_.begin());
        cursor_ += used;
        sink_.count(cursor_, queue_.size());
      } else {
        front.remaining -= t - cursor_;
        sink_.segment(front.source, cursor_, t);
        break;
      }
    }
    cursor_ = std::max(cursor_, t);
  }

  void handle(const BuffEvent& e) {
    const std::int64_t t = e.time;
    switch (e.kind) {
      case BuffEventKind::Apply: {
        const std::uint64_t sequence = ++applications_;
        const QueuedStack fresh{e.value, e.source, sequence, priority_of(e.source), without_set_duration(e)};
        if (queue_.size() < capacity_) {
          const bool had_one = !queue_.empty();
          queue_.push_back(fresh);
          sink_.count(t, queue_.size());
          if (had_one) order_by_priority();
        } else {
          QueuedStack& victim = queue_[overwrite_position()];
          waste(victim);
          victim = fresh;
          order_by_priority();
        }
        if (e.active) move_to_front(sequence);
        return;
      }
      case BuffEventKind::RemoveSingle: {
        const auto r = std::int64_t(e.value);
        auto it = std::find_if(queue_.begin(), queue_.end(), [&](const QueuedStack& s) {
          return std::abs(s.remaining - r) <= kRemovalTolerance;
        });
        if (it == queue_.end()) return;
        waste(*it);
        queue_.erase(it);
        sink_.count(t, queue_.size());
        return;
      }
      case BuffEventKind::RemoveAll:
        if (queue_.empty()) return;
        for (const auto& s : queue_) waste(s);
        queue_.clear();
        sink_.count(t, 0);
        return;
      case BuffEventKind::Extend: {
        const std::int64_t added = e.value;
        const std::int64_t now_left = e.new_remaining;
        if (queue_.size() >= capacity_ || (!queue_.empty() && added < now_left)) {
          // The ticking stack is the one that got longer.
          if (!queue_.empty()) queue_.front().remaining = std::max<std::int64_t>(0, queue_.front().remaining + added);
        } else {
          // An extension of a stack we never saw applied: it ticks from here.
          queue_.insert(queue_.begin(), QueuedStack{now_left, e.source, 0, priority_of(e.source), false});
          sink_.count(t, queue_.size());
        }
        return;
      }
    }
  }

  void finish(std::int64_t end_time) { advance(end_time); }

 private:
  std::int16_t priority_of(std::uint64_t source) const { return priority_ ? (*priority_)(source) : 0; }

  // A stack given up before it ran out: what it had left is waste.
  void waste(const QueuedStack& s) {
    if (!s.endless) sink_.waste(s.source, s.remaining);
  }

  // Which stack a full queue gives up: with priority ordering the lowest-priority one (the last);
  // otherwise the waiting stack with the least time left, never the ticking front unless it is
  // the only one.
  std::size_t overwrite_position() const {
    if (priority_ || queue_.size() == 1) return queue_.size() - 1;
    std::size_t best = 1;
    for (std::size_t i = 2; i < queue_.size(); ++i) {
      if (queue_[i].remaining < queue_[best].remaining) best = i;
    }
    return best;
  }

  void order_by_priority() {
    if (!priority_) return;
    std::stable_sort(queue_.begin(), queue_.end(),
                     [](const QueuedStack& a, const QueuedStack& b) { return a.priority > b.priority; });
  }

  void move_to_front(std::uint64_t sequence) {
    auto it = std::find_if(queue_.begin(), queue_.end(), [&](const QueuedStack& s) { return s.sequence == sequence; });
    if (it != queue_.end()) std::rotate(queue_.begin(), it, it + 1);
  }

  std::uint32_t capacity_;
  std::int64_t cursor_;
  const SourcePriority* priority_;  // set only with priority ordering
  Sink& sink_;
  std::vector<QueuedStack> queue_;  // front ticks
  std::uint64_t applications_ = 0;
};

template <class Sink>
void run(std::span<const BuffEvent> events, std::uint32_t capacity, bool intensity, std::int64_t end_time,
         const SourcePriority* priority, Sink& sink) {
  std::vector<BuffEvent> storage;
  const auto ordered = time_ordered(events, storage);
  capacity = std::max<std::uint32_t>(capacity, 1);
  if (intensity) {
    IntensitySim<Sink> sim(capacity, sink);
    for (const auto& e : ordered) {
      sim.expire(e.time);
      sim.handle(e);
    }
    sim.finish(end_time);
  } else {
    DurationSim<Sink> sim(capacity, ordered.empty() ? 0 : ordered.front().time, priority, sink);
    for (const auto& e : ordered) {
      sim.advance(e.time);
      sim.handle(e);
    }
    sim.finish(end_time);
  }
}

}  // namespace

std::uint32_t default_buff_capacity(std::uint32_t buff_id) {
  for (const evtc::BoonRow& b : evtc::kBoons) {
    if (b.id == buff_id) return b.default_capacity;
  }
  return 5;
}

std::uint32_t boon_capacity(std::uint32_t buff_id, const CapacityMap& capacities) {
  auto it = capacities.find(buff_id);
  return it != capacities.end() ? it->second : default_buff_capacity(buff_id);
}

GroupedBuffEvents group_buff_events(const BuffEventList& list, std::span<const std::uint32_t> buff_ids,
                                    const AddressIndex& target_alias, std::size_t target_count,
                                    const ActorLookups* player_sources) {
  GroupedBuffEvents g;
  g.buff_count = buff_ids.size();
  const std::size_t groups = target_count * g.buff_count;
  g.offsets.assign(groups + 1, 0);

  // Each wanted event's target, in the order the events are read (4 bytes an event): the list
  // is among the largest of a call, and this runs while it is alive.
  constexpr std::uint32_t kDropped = std::numeric_limits<std::uint32_t>::max();
  std::size_t wanted = 0;
  for (const std::uint32_t id : buff_ids) {
    for (const BuffEventRun run : list.runs_of(id)) wanted += run.size();
  }
  LargeArray<std::uint32_t> target_at(wanted);
  std::size_t at = 0;
  for (std::size_t p = 0; p < buff_ids.size(); ++p) {
    for (const BuffEventRun run : list.runs_of(buff_ids[p])) {
      for (const BuffEvent& b : run) {
        const std::uint32_t* target = target_alias.find(b.target);
        const bool kept = target && *target < target_count;
        target_at[at++] = kept ? *target : kDropped;
        if (kept) ++g.offsets[*target * g.buff_count + p + 1];
      }
    }
  }
  for (std::size_t k = 0; k < groups; ++k) g.offsets[k + 1] += g.offsets[k];

  g.events.resize(g.offsets[groups]);
  std::vector<std::size_t> fill(g.offsets.begin(), g.offsets.end() - 1);
  at = 0;
  for (std::size_t p = 0; p < buff_ids.size(); ++p) {
    for (const BuffEventRun run : list.runs_of(buff_ids[p])) {
      for (const BuffEvent& b : run) {
        const std::uint32_t target = target_at[at++];
        if (target == kDropped) continue;
        // Copied first and named after: changing a copy on the stack and copying that on stalled
        // on reading back the partly rewritten event, once per event of a big fight.
        BuffEvent& out = g.events[fill[target * g.buff_count + p]++];
        out = b;
        if (player_sources) {
          if (const std::uint32_t* q = player_sources->player(b.source)) out.source = player_sources->player_keys[*q];
        }
      }
    }
  }
  return g;
}

StackTimeline simulate_stacks(std::span<const BuffEvent> events, std::uint32_t capacity, bool intensity,
                              std::int64_t end_time) {
  TimelineSink sink;
  run(events, capacity, intensity, end_time, nullptr, sink);
  return std::move(sink.points);
}

std::int32_t stacks_at(const StackTimeline& timeline, std::int64_t t) {
  auto it = std::upper_bound(timeline.begin(), timeline.end(), t,
                             [](std::int64_t time, const StackPoint& p) { return time < p.time; });
  return it == timeline.begin() ? 0 : std::prev(it)->stacks;
}

AttributedStacks simulate_attributed(std::span<const BuffEvent> events, std::uint32_t capacity, bool intensity,
                                     std::int64_t end_time, const SourcePriority& priority) {
  AttributedSink sink;
  run(events, capacity, intensity, end_time, priority ? &priority : nullptr, sink);
  return std::move(sink.out);
}

StacksAndSources simulate_stacks_and_sources(std::span<const BuffEvent> events, std::uint32_t capacity,
                                             bool intensity, std::int64_t end_time) {
  BothSink sink;
  run(events, capacity, intensity, end_time, nullptr, sink);
  return {std::move(sink.timeline.points), std::move(sink.attributed.out)};
}

HealingPowerMap::HealingPowerMap(std::span<const evtc::RawAgent> agents) {
  for (const auto& a : agents) power_.set(a.addr, a.attributes[2]);
}

std::int16_t HealingPowerMap::of(std::uint64_t agent) const {
  const std::uint32_t* v = power_.find(agent);
  return v ? std::int16_t(std::uint16_t(*v)) : 0;
}

}  // namespace tessar::analysis
