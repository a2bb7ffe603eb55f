#include "analysis/series/rotation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tessar::analysis {

namespace {

// Event times are unsigned and can be anything in a damaged log; all cast arithmetic wraps
// instead of overflowing.
std::int64_t add(std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) + std::uint64_t(b)); }
std::int64_t sub(std::int64_t a, std::int64_t b) { return std::int64_t(std::uint64_t(a) - std::uint64_t(b)); }

std::int64_t saturating_sub(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  if (b < 0 && a > kMax + b) return kMax;
  if (b > 0 && a < kMin + b) return kMin;
  return a - b;
}

double round_half_even(double x) {
  const double lo = std::floor(x);
  const double frac = x - lo;
  if (frac > 0.5) return lo + 1.0;
  if (frac < 0.5) return lo;
  return std::fmod(lo, 2.0) == 0.0 ? lo : lo + 1.0;
}

std::int64_t saturating_i64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return std::int64_t(x);
}

using Activation = RotationPass::Activation;

struct SkillCast {
  std::uint32_t skill_id;
  report::Cast cast;
};

// Speed, outcome and time gained of a cast that saw its end (or began before the log). `base` is
// the duration the cast would have taken unhurried; `s` the scaled duration the end reported.
void apply_outcome(report::Cast& c, std::uint32_t skill_id, std::int64_t s, std::int64_t base,
                   std::uint8_t end_kind) {
  const bool dodge = skill_id == evtc::kDodgeSkillId;
  double r = 1.0;
  if (s >= 1 && !dodge) {
    r = double(s) / double(c.duration_ms);
    const double q = std::clamp(r > 1.0 ? 2.0 * (r - 1.0) : (1.0 - r) / -0.6, -1.0, 1.0);
    c.quickness = std::round(q * 1000.0) / 1000.0 + 0.0;  // + 0.0 turns a normal-speed -0.0 into 0.0
  }
  if (skill_id == evtc::kResurrectSkillId) return;  // a resurrect has no aftercast to cancel
  switch (end_kind) {
    case 3:
    case 6:
      c.outcome = 1;
      if (!dodge) {
        const std::int64_t unhurried = saturating_i64(round_half_even(double(base) / r));
        c.time_gained_ms = std::max<std::int64_t>(0, saturating_sub(unhurried, c.duration_ms));
      }
      break;
    case 4:
      c.outcome = 2;
      c.time_gained_ms = saturating_sub(0, c.duration_ms);
      break;
    case 5:
      c.outcome = 3;
      break;
    default:
      break;
  }
}

std::int64_t expected_of(const Activation& start) { return start.scaled >= 1 ? start.scaled : start.value; }

// A cast whose end never came: it runs for its expected time, at most to the end of the log.
SkillCast unfinished(const Activation& p, std::int64_t span) {
  const std::int64_t expected = p.skill_id == evtc::kDodgeSkillId ? 750 : expected_of(p);
  report::Cast c;
  c.cast_time_ms = p.time;
  c.duration_ms = std::min(expected, sub(span, p.time));
  c.quickness = p.kind == 2 ? 1.0 : 0.0;
  c.unfinished = true;
  return {p.skill_id, c};
}

SkillCast finished(const Activation& p, const Activation& q) {
  const std::int64_t elapsed = sub(q.time, p.time);
  report::Cast c;
  c.cast_time_ms = p.time;
  // The end's own duration is finer than our clock; trust it unless the two disagree.
  const std::int64_t gap = sub(q.value, elapsed);
  const bool trusted = gap >= -10 && gap <= 10;
  c.duration_ms = trusted ? q.value : elapsed;
  apply_outcome(c, p.skill_id, trusted ? q.scaled : 0, expected_of(p), q.kind);
  return {p.skill_id, c};
}

void pair_skill(const Activation* first, const Activation* last, std::int64_t span, std::vector<SkillCast>& out) {
  const Activation* open = nullptr;
  for (const Activation* a = first; a != last; ++a) {
    if (!a->is_end) {
      if (open) out.push_back(unfinished(*open, span));
      open = a;
    } else if (open) {
      out.push_back(finished(*open, *a));
      open = nullptr;
    } else {
      // An end without a start is kept only for a cast that began before the log did.
      report::Cast c;
      c.duration_ms = a->value;
      c.cast_time_ms = sub(a->time, a->value);
      if (c.cast_time_ms >= 0) continue;
      apply_outcome(c, a->skill_id, a->skill_id == evtc::kDodgeSkillId ? 0 : a->scaled, c.duration_ms, a->kind);
      out.push_back({a->skill_id, c});
    }
  }
  if (open) out.push_back(unfinished(*open, span));
}

std::vector<report::RotationSkill> clean_up(std::vector<SkillCast>& casts) {
  std::erase_if(casts, [](const SkillCast& c) { return c.cast.duration_ms < 2; });
  std::stable_sort(casts.begin(), casts.end(),
                   [](const SkillCast& a, const SkillCast& b) { return a.cast.cast_time_ms < b.cast.cast_time_ms; });
  // A cast that never ended was interrupted by whatever came next, whichever skill that was.
  for (std::size_t i = 0; i + 1 < casts.size(); ++i) {
    report::Cast& c = casts[i].cast;
    if (!c.unfinished) continue;
    const std::int64_t cut = add(casts[i + 1].cast.cast_time_ms, 10);
    if (cut < add(c.cast_time_ms, c.duration_ms)) c.duration_ms = sub(cut, c.cast_time_ms);
  }
  std::stable_sort(casts.begin(), casts.end(),
                   [](const SkillCast& a, const SkillCast& b) { return a.skill_id < b.skill_id; });
  std::vector<report::RotationSkill> skills;
  for (SkillCast& c : casts) {
    if (skills.empty() || skills.back().skill_id != c.skill_id) skills.push_back({c.skill_id, {}});
    skills.back().casts.push_back(c.cast);
  }
  return skills;
}

}  // namespace

void RotationPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> other_events) {
  for (const std::uint32_t i : other_events) {
    const evtc::CombatEvent& e = in.events[i];
    const evtc::CastPhase phase = evtc::cast_phase(e, in.new_encoding);
    if (phase == evtc::CastPhase::none) continue;
    // Only the players' own casts: a minion's skills are not part of its master's rotation.
    const std::int32_t player = in.sides[i].src_player;
    if (player == kNoActor) continue;
    acts_.push_back({std::uint32_t(player), e.skill_id, std::int64_t(e.time - in.log_start), e.value, e.buff_damage,
                     e.is_activation, phase == evtc::CastPhase::end});
  }
}

std::vector<std::vector<report::RotationSkill>> RotationPass::finish(const AnalysisInput& in) {
  std::vector<std::vector<report::RotationSkill>> out(in.actors.player_keys.size());
  if (in.events.empty()) return out;
  const std::int64_t span = sub(std::int64_t(in.events.back().time), std::int64_t(in.events.front().time));

  std::vector<Activation> acts = std::move(acts_);  // released when the casts are built
  std::stable_sort(acts.begin(), acts.end(), [](const Activation& a, const Activation& b) {
    return a.player != b.player ? a.player < b.player : a.skill_id < b.skill_id;
  });

  std::vector<SkillCast> casts;
  for (std::size_t i = 0; i < acts.size();) {
    const std::uint32_t player = acts[i].player;
    casts.clear();
    while (i < acts.size() && acts[i].player == player) {
      std::size_t j = i;
      while (j < acts.size() && acts[j].player == player && acts[j].skill_id == acts[i].skill_id) ++j;
      pair_skill(&acts[i], &acts[j], span, casts);
      i = j;
    }
    out[player] = clean_up(casts);
  }
  return out;
}

report::Aftercast aftercast_of(const std::vector<report::RotationSkill>& rotation) {
  report::Aftercast a;
  for (const auto& skill : rotation) {
    for (const auto& c : skill.casts) {
      if (c.cast_time_ms < 0) continue;  // begun before the log: its start is unknown
      if (c.outcome == 1) {
        ++a.saved_count;
        a.saved_ms = add(a.saved_ms, c.time_gained_ms);
      } else if (c.outcome == 2) {
        ++a.wasted_count;
        a.wasted_ms = sub(a.wasted_ms, c.time_gained_ms);
      }
    }
  }
  return a;
}

}  // namespace tessar::analysis
