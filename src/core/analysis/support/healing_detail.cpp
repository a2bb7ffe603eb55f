/*
 * Turns the healing add-on's credited records into per-player detail: healing and barrier per
 * target, per skill and per second. Each record is routed by its healer index. Skill figures
 * collect in one keyed table that is then split into each player's healing and barrier lists. The
 * per-second healing becomes a running total. Returns nothing when the add-on is absent.
 */
#include "analysis/support/healing_detail.hpp"

#include <algorithm>

#include "analysis/damage/damage.hpp"
#include "analysis/series/timeseries.hpp"

namespace tessar::analysis {

namespace {

// The first hit seeds the skill id and both extremes, so min starts from a real amount rather than
// zero; downed totals count healing only, and one heal-over-time hit marks the skill indirect.
void add_to_skill(report::HealSkillStats& s, const HealRecord& r) {
  if (s.hits == 0) {
    s.skill_id = r.skill_id;
    s.min = s.max = r.amount;
  } else {
    s.min = std::min(s.min, r.amount);
    s.max = std::max(s.max, r.amount);
  }
  s.total += r.amount;
  ++s.hits;
  if (r.downed && !r.barrier) s.downed_total += r.amount;
  if (!r.direct) s.indirect = true;
}

}  // namespace

std::optional<std::vector<report::PlayerHealingDetail>> healing_detail(const HealRecords& heals, std::size_t players,
                                                                       std::uint64_t duration_ms, std::uint64_t log_start) {
  if (!heals.present) return std::nullopt;
  const std::size_t buckets = series_length(duration_ms);

  std::vector<report::PlayerHealingDetail> detail(players);
  for (report::PlayerHealingDetail& d : detail) {
    d.healing_per_target.resize(players);
    d.barrier_per_target.resize(players);
    d.healing_per_second.resize(buckets);
  }
  // Per (healer index and kind, skill id): the kind is the lowest bit, 1 for barrier.
  KeyedValues<report::HealSkillStats> skills;

  for (const HealRecord& r : heals.records) {
    report::PlayerHealingDetail& d = detail[r.healer_index];
    if (r.target_index != kNoActor) {
      if (r.barrier) {
        d.barrier_per_target[std::size_t(r.target_index)] += r.amount;
      } else {
        report::TargetHealing& t = d.healing_per_target[std::size_t(r.target_index)];
        t.total += r.amount;
        if (r.downed) t.downed_total += r.amount;
      }
    }
    // Doubling the healer index frees the low bit for the kind: healer 3's barrier goes under 7,
    // its healing under 6.
    add_to_skill(skills.at(pair_key(r.healer_index * 2 + (r.barrier ? 1 : 0), r.skill_id)), r);
    if (r.barrier) continue;
    // Negative times count as zero; a bucket past the series end is dropped.
    const std::size_t bucket = series_bucket(r.time > 0 ? std::uint64_t(r.time) : 0, log_start, buckets);
    if (bucket < buckets) d.healing_per_second[bucket] += r.amount;
  }

  // Ascending keys give each player's skills in ascending id.
  skills.for_each_sorted([&](std::uint64_t key, const report::HealSkillStats& stats) {
    const std::uint32_t kind = key_high(key);
    report::PlayerHealingDetail& d = detail[kind / 2];
    (kind % 2 ? d.barrier_per_skill : d.healing_per_skill).push_back(stats);
  });
  for (report::PlayerHealingDetail& d : detail) {
    auto& series = d.healing_per_second;
    // Running sum: per-second amounts 5, 0, 3 become 5, 5, 8.
    for (std::size_t k = 1; k < series.size(); ++k) series[k] += series[k - 1];
  }
  return detail;
}

}  // namespace tessar::analysis
