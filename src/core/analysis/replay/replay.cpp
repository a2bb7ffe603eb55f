#include "analysis/replay/replay.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "util/address_index.hpp"
#include "analysis/replay/status_intervals.hpp"
#include "evtc/classify.hpp"
#include "evtc/event_time.hpp"

namespace tessar::analysis {

namespace {

struct RawSample {
  std::uint64_t time;
  float x, y, z;
};

RawSample raw_sample(const evtc::CombatEvent& e, std::uint64_t time) {
  const evtc::EventVector v = evtc::event_vector(e);
  return RawSample{time, v.x, v.y, v.z};
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool is_commander_marker(const std::optional<std::string>& marker) {
  return marker && (ends_with(*marker, "-commander") || ends_with(*marker, "-catmander"));
}

// Positions at t = t0, t0 + P, ... up to and including the first t at or after the last raw
// sample; between two raw samples the position is interpolated in 32-bit floats.
std::vector<report::ReplaySample> resample(std::vector<RawSample> raw, std::uint64_t start, std::uint64_t poll) {
  std::vector<report::ReplaySample> out;
  if (raw.empty()) return out;
  std::stable_sort(raw.begin(), raw.end(), [](const RawSample& a, const RawSample& b) { return a.time < b.time; });
  const RawSample& first = raw.front();
  const RawSample& last = raw.back();
  const std::uint64_t t0 = (start / poll + (start % poll != 0)) * poll;
  out.reserve(replay_sample_count(start, last.time, poll));
  std::size_t r1 = 0;  // the last raw sample at or before t, once t is past the first
  for (std::uint64_t t = t0;; t += poll) {
    if (t <= first.time) {
      out.push_back({t, first.x, first.y, first.z});
    } else if (t >= last.time) {
      out.push_back({t, last.x, last.y, last.z});
    } else {
      while (raw[r1 + 1].time <= t) ++r1;
      const RawSample& a = raw[r1];
      const RawSample& b = raw[r1 + 1];
      if (a.time == b.time) {
        out.push_back({t, a.x, a.y, a.z});
      } else {
        const float w = float(t - a.time) / float(b.time - a.time);
        out.push_back({t, a.x + w * (b.x - a.x), a.y + w * (b.y - a.y), a.z + w * (b.z - a.z)});
      }
    }
    if (t >= last.time) break;
  }
  return out;
}

// The extent of every sample; a NaN coordinate is passed over, and without a finite extent all
// four bounds are 0.
report::Bounds bounds_of(const std::vector<report::Track>& tracks) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (const report::Track& track : tracks) {
    for (const report::ReplaySample& s : track.samples) {
      if (s.x < min_x) min_x = s.x;
      if (s.y < min_y) min_y = s.y;
      if (s.x > max_x) max_x = s.x;
      if (s.y > max_y) max_y = s.y;
    }
  }
  if (!std::isfinite(min_x) || !std::isfinite(min_y) || !std::isfinite(max_x) || !std::isfinite(max_y)) return {};
  return {min_x, min_y, max_x, max_y};
}

}  // namespace

std::uint64_t replay_sample_count(std::uint64_t start, std::uint64_t last, std::uint64_t poll_ms) {
  const std::uint64_t t0 = (start / poll_ms + (start % poll_ms != 0)) * poll_ms;
  return last <= t0 ? 1 : (last - t0) / poll_ms + ((last - t0) % poll_ms != 0) + 1;
}

report::Replay build_replay(const evtc::ParsedLog& log, const wvw::FightContext& context, std::uint64_t poll_ms) {
  const std::uint64_t poll = std::max<std::uint64_t>(poll_ms, 1);
  report::Replay replay;
  replay.poll_ms = poll;
  for (const wvw::PlayerActor& p : context.players) {
    replay.tracks.push_back({p.character, p.team, p.commander, true, {}, {}, {}});
  }
  std::vector<const std::vector<std::uint64_t>*> addresses;
  for (const wvw::PlayerActor& p : context.players) addresses.push_back(&p.addresses);
  for (const wvw::OtherActor& o : context.others) {
    if (!o.is_player) continue;
    replay.tracks.push_back({o.name, o.team, is_commander_marker(o.marker), false, {}, {}, {}});
    addresses.push_back(&o.addresses);
  }

  AddressIndex track_of;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    for (std::uint64_t addr : *addresses[i]) track_of.set(addr, std::uint32_t(i));
  }

  // One scan for every track: the earliest event it is the source of, its positions, its status
  // changes and the strikes that downed it.
  const std::span<const evtc::CombatEvent> events = log.events;
  const std::uint64_t log_start = events.empty() ? 0 : events.front().time;
  const evtc::TimeWindow window = evtc::time_window(events);
  const std::size_t count = replay.tracks.size();
  constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
  std::vector<std::uint64_t> start(count, kNone);
  std::vector<std::vector<RawSample>> raw(count);
  std::vector<std::vector<StatusChange>> changes(count);
  // Runs of events from one source are common (a skill's hits, a buff's ticks): the last look-up
  // is reused while the source stays the same.
  std::uint64_t last_source = 0;
  const std::uint32_t* last_track = track_of.find(0);
  for (const evtc::CombatEvent& e : events) {
    if (evtc::is_downing_hit(e)) {
      if (const std::uint32_t* victim = track_of.find(e.dst_agent)) {
        changes[*victim].push_back({e.time > log_start ? e.time - log_start : 0, kDowningHit});
      }
    }
    if (e.src_agent != last_source) {
      last_source = e.src_agent;
      last_track = track_of.find(e.src_agent);
    }
    const std::uint32_t* i = last_track;
    if (!i) continue;
    const std::uint64_t t = e.time > log_start ? e.time - log_start : 0;
    start[*i] = std::min(start[*i], t);
    // A track runs to its last position, so one timed after the fight's last event (a corrupt
    // time, up to a day later) would stretch it past what the call's memory estimate allows for.
    if (e.is_statechange == evtc::kinds::kPosition && evtc::within_reach(window, e.time) && e.time <= window.last) {
      raw[*i].push_back(raw_sample(e, t));
    }
    if (is_status_change(e.is_statechange)) changes[*i].push_back({t, e.is_statechange});
  }

  for (std::size_t i = 0; i < count; ++i) {
    report::Track& track = replay.tracks[i];
    // An actor that no event names starts at its first position (it has none then either).
    if (start[i] == kNone) start[i] = 0;
    track.samples = resample(std::move(raw[i]), start[i], poll);
    StatusIntervals spans = close_status_intervals(std::move(changes[i]), context.duration_ms);
    track.down_intervals = std::move(spans.down);
    track.dead_intervals = std::move(spans.dead);
  }
  replay.bounds = bounds_of(replay.tracks);
  return replay;
}

}  // namespace tessar::analysis
