#include "analysis/replay/ei_replay.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "util/address_index.hpp"
#include "evtc/classify.hpp"
#include "evtc/event_time.hpp"
#include "util/image_urls.hpp"
#include "wvw/maps.hpp"

namespace tessar::analysis {

namespace {

using report::SignedInterval;
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// A sampled vector: a position, velocity or facing at a time.
struct Sample {
  std::int64_t time;
  float x, y, z;
};

struct Status {
  std::int64_t time;
  std::uint8_t kind;
};

// What one actor's events say, before the clock walk.
struct Raw {
  // H0 and V0; an actor no event involves ends with both 0.
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::vector<Status> statuses;
  std::vector<Sample> positions, velocities, facings;
};

Sample vector_of(const evtc::CombatEvent& e, std::int64_t time) {
  const evtc::EventVector v = evtc::event_vector(e);
  return {time, v.x, v.y, v.z};
}

template <class T>
bool same_bits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

bool finite(const Sample& s) { return std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z); }

// A position at the origin is a placeholder of the game; one beyond 40 000 units is corrupt.
bool plausible_position(const Sample& s) {
  if (!finite(s) || (s.x == 0.0f && s.y == 0.0f && s.z == 0.0f)) return false;
  return double(s.x) * double(s.x) + double(s.y) * double(s.y) <= 1'600'000'000.0;
}

// Samples mostly arrive in time order already; those are left as they are.
void sort_by_time(auto& items) {
  const auto earlier = [](const auto& a, const auto& b) { return a.time < b.time; };
  if (!std::is_sorted(items.begin(), items.end(), earlier)) std::stable_sort(items.begin(), items.end(), earlier);
}

// dc, down and dead spans; the present spans are returned for the window only.
std::vector<SignedInterval> intervals(const Raw& raw, report::ReplayRecord& r) {
  std::vector<SignedInterval> present;
  const std::int64_t h0 = raw.first, v0 = raw.last;
  r.dc_intervals.push_back({kMin, h0});
  const auto& s = raw.statuses;
  using namespace evtc::kinds;
  if (!s.empty()) {
    const std::uint8_t k = s[0].kind;
    if ((k == kChangeUp || k == kSpawn) && s[0].time - h0 > 50) r.dc_intervals.push_back({h0, s[0].time});
    if ((k == kChangeDown || k == kChangeDead || k == kDespawn) && s[0].time > h0) present.push_back({h0, s[0].time});
  }
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::int64_t from = s[i].time, to = i + 1 < s.size() ? s[i + 1].time : v0;
    if (from >= to) continue;
    switch (s[i].kind) {
      case kChangeDown: r.down_intervals.push_back({from, to}); break;
      case kChangeDead: r.dead_intervals.push_back({from, to}); break;
      case kDespawn: r.dc_intervals.push_back({from, to}); break;
      default: present.push_back({from, to}); break;  // back up, spawn
    }
  }
  if (!s.empty()) {
    (s.back().kind == kChangeDead ? r.dead_intervals : r.dc_intervals).push_back({v0, kMax});
  } else {
    if (h0 < v0) present.push_back({h0, v0});
    r.dc_intervals.push_back({v0, kMax});
  }
  return present;
}

void set_window(const Raw& raw, const std::vector<SignedInterval>& present, std::uint64_t duration_ms,
                report::ReplayRecord& r) {
  std::vector<SignedInterval> joined = r.dead_intervals;
  joined.insert(joined.end(), r.down_intervals.begin(), r.down_intervals.end());
  joined.insert(joined.end(), present.begin(), present.end());
  std::stable_sort(joined.begin(), joined.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t h = raw.first, v = raw.last;
  if (!joined.empty()) {
    h = std::max(h, joined.front().first);
    v = std::min(v, joined.back().second);
  }
  r.start_ms = std::max<std::int64_t>(h, 0);
  r.end_ms = std::max(r.start_ms, std::min(v, std::int64_t(std::min<std::uint64_t>(duration_ms, kMax))));
}

// The first tick of the clock from t0 at or after `from`.
std::int64_t first_tick(std::int64_t t0, std::int64_t from) {
  return from <= t0 ? t0 : t0 + (from - t0 + kReplayPollingMs - 1) / kReplayPollingMs * kReplayPollingMs;
}

// The 300 ms walk over one kind of raw samples from tick t0, handing `keep` the ticks in [from, to]:
// at each tick the sample at or after it, or a blend from the last tick's sample (or the raw one
// before) to the next raw one. Long gaps are not blended when `hold` says the actor stood still.
template <class Hold, class Keep>
void walk(std::span<const Sample> raw, std::int64_t t0, std::int64_t duration, std::int64_t from, std::int64_t to,
          Hold&& hold, Keep&& keep) {
  const std::int64_t end = std::min(duration - 1, to);
  std::int64_t t = first_tick(t0, from);
  if (t > end) return;
  // The raw sample a tick blends from: the first whose successor is not before the tick, or the last.
  std::size_t j = 0;
  const auto advance = [&](std::int64_t tick) {
    while (j + 1 < raw.size() && raw[j + 1].time < tick) ++j;
  };
  // A tick's sample depends on the ticks before it only through the one before, and only while
  // both lie after raw[j]; the walk starts at the first such tick before the window, not at t0.
  advance(t);
  if (j + 1 < raw.size() && t > raw[j].time) t = std::min(t, first_tick(t0, raw[j].time + 1));
  Sample last{kMin, 0, 0, 0};  // the tick before; its time is before any raw one when none is
  for (;; t += kReplayPollingMs) {
    advance(t);
    Sample sample;
    if (t <= raw[j].time || j + 1 == raw.size()) {
      sample = raw[j];
    } else {
      const Sample& next = raw[j + 1];
      const Sample& anchor = last.time > raw[j].time ? last : raw[j];
      // The next raw sample lies at or after the tick and the anchor before it: the gap is positive.
      const std::int64_t gap = next.time - anchor.time;
      if (hold(gap, t)) {
        sample = raw[j];
      } else {
        const float w = float(t - anchor.time) / float(gap);
        sample = {0, anchor.x * (1 - w) + next.x * w, anchor.y * (1 - w) + next.y * w, anchor.z * (1 - w) + next.z * w};
      }
    }
    sample.time = t;
    if (t >= from) keep(sample);
    last = sample;
    if (end - t < kReplayPollingMs) break;
  }
}

// Ticks of the walk from t0 that fall in [from, min(to, duration - 1)].
std::size_t tick_count(std::int64_t t0, std::int64_t duration, std::int64_t from, std::int64_t to) {
  const std::int64_t end = std::min(duration - 1, to);
  const std::int64_t first = first_tick(t0, from);
  return first > end ? 0 : std::size_t((end - first) / kReplayPollingMs + 1);
}

// Truncating division, as the clock's anchor takes it.
std::int64_t clock_floor(std::int64_t t) { return kReplayPollingMs * (t / kReplayPollingMs) - kReplayPollingMs; }

double round_milli(double v) { return std::nearbyint(v * 1000.0) / 1000.0; }

struct PixelTransform {
  double min_x = 0, min_y = 0, max_x = 1, max_y = 1;
  double image_width = 1, image_height = 1;
  double canvas_width = 750, canvas_height = 750;

  std::pair<double, double> pixel(float x, float y) const {
    const double px =
        (canvas_width / image_width) * image_width * ((double(x) - min_x) / (max_x - min_x));
    const double py =
        (image_height - ((double(y) - min_y) / (max_y - min_y)) * image_height) * (canvas_height / image_height);
    return {round_milli(px), round_milli(py)};
  }
};

double orientation_degrees(const Sample& s) {
  const float a = float(std::atan2(double(s.y), double(s.x)));
  return std::nearbyint(double(a) * 180.0 / 3.141592653589793 * 1000.0) / -1000.0;
}

// The canvas keeps the image's aspect within 750 pixels.
std::pair<std::int64_t, std::int64_t> canvas_of(double width, double height) {
  const double a = width / height;
  if (a > 1) return {750, std::int64_t(std::nearbyint(750 / a))};
  if (a < 1) return {std::int64_t(std::nearbyint(750 * a)), 750};
  return {750, 750};
}

// A rectangle around the squad's kept positions (still in map units), made square, for maps
// without an image.
PixelTransform fitted(const std::vector<report::ReplayRecord>& records) {
  PixelTransform t;
  bool any = false;
  double lo_x = 0, lo_y = 0, hi_x = 0, hi_y = 0;
  for (const report::ReplayRecord& r : records) {
    if (!r.is_squad) continue;
    for (const auto& [x, y] : r.positions) {
      if (!any) {
        lo_x = hi_x = x;
        lo_y = hi_y = y;
        any = true;
      }
      lo_x = std::min(lo_x, x);
      hi_x = std::max(hi_x, x);
      lo_y = std::min(lo_y, y);
      hi_y = std::max(hi_y, y);
    }
  }
  if (!any) return t;
  t.min_x = std::floor(lo_x) - 250;
  t.min_y = std::floor(lo_y) - 250;
  t.max_x = std::floor(hi_x) + 250;
  t.max_y = std::floor(hi_y) + 250;
  const double w = t.max_x - t.min_x, h = t.max_y - t.min_y;
  if (w > h) {
    t.min_y -= (w - h) / 2;
    t.max_y += (w - h) / 2;
  } else if (h > w) {
    t.min_x -= (h - w) / 2;
    t.max_x += (h - w) / 2;
  }
  t.image_width = t.image_height = 800;
  return t;
}

}  // namespace

report::EiReplayData build_ei_replay(std::span<const evtc::CombatEvent> events,
                                     const evtc::StateChangeIndex& state_changes, const wvw::FightContext& context,
                                     std::optional<ReplayEvents> scanned,
                                     std::vector<report::ActivityRecord>& activity) {
  report::EiReplayData data;
  // The tracked actors: players, then the enemy players.
  std::vector<const std::vector<std::uint64_t>*> addresses;
  std::vector<bool> squad;
  for (const auto& p : context.players) {
    addresses.push_back(&p.addresses);
    squad.push_back(true);
  }
  for (const auto& o : context.others) {
    if (!o.is_player) continue;
    addresses.push_back(&o.addresses);
    squad.push_back(false);
  }
  // Per address, its replay record (the first actor that claims it) and its activity record (the
  // last player actor that does), so one look-up serves both.
  struct Owner {
    std::int32_t record;
    std::int32_t player;
  };
  const std::size_t players = context.players.size();
  std::vector<Owner> owners;
  AddressIndex owner_of;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    const std::int32_t player = i < players ? std::int32_t(i) : kNoActor;
    for (std::uint64_t a : *addresses[i]) {
      if (const std::uint32_t* k = owner_of.find(a)) {
        if (player != kNoActor) owners[*k].player = player;
      } else {
        owner_of.set(a, std::uint32_t(owners.size()));
        owners.push_back({std::int32_t(i), player});
      }
    }
  }
  const auto lookup = [&](std::uint64_t address) -> const Owner* {
    const std::uint32_t* k = owner_of.find(address);
    return k ? &owners[*k] : nullptr;
  };

  // Without the driver's scan, one of the events' own, each agent looked up; consecutive events
  // often share an agent (a burst of hits, a run of state changes), so its look-up is reused.
  if (!scanned) {
    ReplayEventScan scan(context, events);
    std::uint64_t last_src = 0, last_dst = 0;
    const Owner* source = lookup(0);
    const Owner* destination = source;
    for (const evtc::CombatEvent& e : events) {
      if (e.src_agent != last_src) {
        last_src = e.src_agent;
        source = lookup(last_src);
      }
      scan.add(e, source ? source->player : kNoActor, [&] { return source ? source->record : kNoActor; },
               [&] {
                 if (e.dst_agent != last_dst) {
                   last_dst = e.dst_agent;
                   destination = lookup(last_dst);
                 }
                 return destination ? destination->record : kNoActor;
               });
      if (evtc::is_downing_hit(e)) {
        if (const Owner* victim = lookup(e.dst_agent)) scan.add_downing_hit(victim->player, e);
      }
    }
    scanned = std::move(scan).finish();
  }
  activity = std::move(scanned->activity);

  std::vector<Raw> raw(addresses.size());
  const std::int64_t log_start = events.empty() ? 0 : std::int64_t(events.front().time);
  const evtc::TimeWindow window = evtc::time_window(events);
  for (std::uint32_t pos : state_changes.of(evtc::kinds::kMapId)) {
    if (evtc::within_reach(window, events[pos].time)) {
      data.map_id = std::uint32_t(events[pos].src_agent);
      break;
    }
  }
  // Statuses and vectors are read from the state changes the actor is the source of.
  using namespace evtc::kinds;
  std::uint64_t last_src = 0;
  const Owner* source = lookup(0);
  const std::vector<std::uint32_t> positions =
      state_changes.of_any({kChangeUp, kChangeDead, kChangeDown, kSpawn, kDespawn, kPosition, kVelocity, kFacing});
  for (std::size_t k = 0; k < positions.size(); ++k) {
    // The events lie spread over the whole table: each is asked for a few ahead, or nearly every
    // one would be a cache miss waited for.
    constexpr std::size_t kAhead = 16;
    if (k + kAhead < positions.size()) __builtin_prefetch(&events[positions[k + kAhead]]);
    const evtc::CombatEvent& e = events[positions[k]];
    if (!evtc::within_reach(window, e.time)) continue;
    if (e.src_agent != last_src) {
      last_src = e.src_agent;
      source = lookup(last_src);
    }
    if (!source) continue;
    Raw& r = raw[std::size_t(source->record)];
    const std::int64_t d = std::int64_t(e.time) - log_start;
    const std::uint8_t kind = e.is_statechange;
    switch (kind) {
      case kPosition: {
        const Sample s = vector_of(e, d);
        if (plausible_position(s)) r.positions.push_back(s);
        break;
      }
      case kVelocity:
      case kFacing: {
        const Sample s = vector_of(e, d);
        if (finite(s)) (kind == kVelocity ? r.velocities : r.facings).push_back(s);
        break;
      }
      default: r.statuses.push_back({d, kind}); break;  // up, dead, down, spawn, despawn
    }
  }

  const std::int64_t duration = std::int64_t(std::min<std::uint64_t>(context.duration_ms, kMax));
  data.records.resize(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    Raw& a = raw[i];
    a.first = scanned->bounds[i].first;
    a.last = scanned->bounds[i].last;
    if (a.first > a.last) a.first = a.last = 0;
    report::ReplayRecord& r = data.records[i];
    r.is_squad = squad[i];
    sort_by_time(a.statuses);
    sort_by_time(a.positions);
    sort_by_time(a.velocities);
    sort_by_time(a.facings);
    set_window(a, intervals(a, r), context.duration_ms, r);

    if (a.positions.empty()) {
      if (!r.is_squad) continue;  // an enemy never seen moving has no track
      // A squad member without positions still has a track, at an off-map placeholder.
      a.positions.push_back({0, -2147483648.0f, -2147483648.0f, 0.0f});
    }
    // Ticks before the log start are never kept; the walk starts one tick before it at the earliest.
    const std::int64_t f = a.facings.empty() ? 0 : std::min<std::int64_t>(0, clock_floor(a.facings.front().time));
    const std::int64_t t0 = std::max(std::min(clock_floor(a.positions.front().time), f), clock_floor(0));

    // Whether the last velocity before the tick (none counts as still) is zero; it is worked out
    // only when a new velocity passes, and only for gaps long enough to hold.
    const std::span<const Sample> velocities = a.velocities;
    std::size_t v = 0;  // velocities before the tick
    bool is_still = true;
    const auto still = [velocities, &v, &is_still](std::int64_t gap, std::int64_t t) {
      if (gap < 601) return false;
      if (v < velocities.size() && velocities[v].time < t) {
        while (v < velocities.size() && velocities[v].time < t) ++v;
        const Sample& s = velocities[v - 1];
        is_still = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z) < 0.001f;
      }
      return is_still;
    };
    // Positions stay in map units until the pixel transform is known.
    r.positions.reserve(tick_count(t0, duration, r.start_ms, r.end_ms));
    walk(a.positions, t0, duration, r.start_ms, r.end_ms, still,
         [&](const Sample& s) { r.positions.emplace_back(s.x, s.y); });
    if (a.facings.empty()) continue;
    r.orientations.reserve(r.positions.size());
    // A facing held between samples repeats tick after tick; its angle is worked out once.
    Sample previous{};
    walk(a.facings, t0, duration, r.start_ms, r.end_ms, [](std::int64_t gap, std::int64_t) { return gap > 600; },
         [&](const Sample& s) {
           const bool repeat = !r.orientations.empty() && same_bits(s.x, previous.x) && same_bits(s.y, previous.y);
           r.orientations.push_back(repeat ? r.orientations.back() : orientation_degrees(s));
           previous = s;
         });
  }

  // Map pixels: the listed map's image, else a square around the squad.
  const wvw::WvwMap* map = data.map_id ? wvw::find_wvw_map(*data.map_id) : nullptr;
  PixelTransform transform;
  if (map) {
    transform = PixelTransform{map->rect_x_from, map->rect_y_from, map->rect_x_to, map->rect_y_to,
                               double(map->icon_width), double(map->icon_height), 0, 0};
    const auto [w, h] = canvas_of(transform.image_width, transform.image_height);
    transform.canvas_width = double(w);
    transform.canvas_height = double(h);
    report::ReplayMetadata meta;
    meta.canvas_width = w;
    meta.canvas_height = h;
    const float q = 1.0f / (float(transform.max_x - transform.min_x) / float(transform.canvas_width));
    meta.inch_to_pixel = double(float(round_milli(double(q))));
    if (context.duration_ms >= 1) {
      const auto [x, y] = transform.pixel(float(transform.min_x), float(transform.max_y));
      meta.maps.push_back({std::string(map_image_url(map->map_id)), 0, context.duration_ms, x, y});
    }
    data.metadata = std::move(meta);
  } else {
    transform = fitted(data.records);
  }
  // An actor standing still repeats one position; its pixels are worked out once.
  for (report::ReplayRecord& r : data.records) {
    std::pair<double, double> raw_before{}, pixel_before{};
    for (std::size_t k = 0; k < r.positions.size(); ++k) {
      auto& p = r.positions[k];
      const bool repeat = k > 0 && same_bits(p.first, raw_before.first) && same_bits(p.second, raw_before.second);
      raw_before = p;
      p = repeat ? pixel_before : transform.pixel(float(p.first), float(p.second));
      pixel_before = p;
    }
  }
  return data;
}

}  // namespace tessar::analysis
