#include "analysis/support/healing_detail.hpp"

#include <algorithm>
#include <map>

#include "analysis/series/timeseries.hpp"

namespace tessar::analysis {

namespace {

void add_to_skill(std::map<std::uint32_t, report::HealSkillStats>& skills, const HealRecord& r) {
  report::HealSkillStats& s = skills[r.skill_id];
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

std::vector<report::HealSkillStats> flatten(const std::map<std::uint32_t, report::HealSkillStats>& skills) {
  std::vector<report::HealSkillStats> out;
  out.reserve(skills.size());
  for (const auto& [id, s] : skills) out.push_back(s);
  return out;
}

}  // namespace

std::optional<std::vector<report::PlayerHealingDetail>> healing_detail(const HealRecords& heals, std::size_t players,
                                                                       std::uint64_t duration_ms, std::uint64_t log_start) {
  if (!heals.present) return std::nullopt;
  const std::size_t buckets = series_length(duration_ms);

  std::vector<report::PlayerHealingDetail> detail(players);
  std::vector<std::map<std::uint32_t, report::HealSkillStats>> heal_skills(players);
  std::vector<std::map<std::uint32_t, report::HealSkillStats>> barrier_skills(players);
  for (report::PlayerHealingDetail& d : detail) {
    d.healing_per_target.resize(players);
    d.barrier_per_target.resize(players);
    d.healing_per_second.resize(buckets);
  }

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
    add_to_skill(r.barrier ? barrier_skills[r.healer_index] : heal_skills[r.healer_index], r);
    if (r.barrier) continue;
    const std::size_t bucket = series_bucket(r.time > 0 ? std::uint64_t(r.time) : 0, log_start, buckets);
    if (bucket < buckets) d.healing_per_second[bucket] += r.amount;
  }

  for (std::size_t i = 0; i < players; ++i) {
    detail[i].healing_per_skill = flatten(heal_skills[i]);
    detail[i].barrier_per_skill = flatten(barrier_skills[i]);
    auto& series = detail[i].healing_per_second;
    for (std::size_t k = 1; k < series.size(); ++k) series[k] += series[k - 1];
  }
  return detail;
}

}  // namespace tessar::analysis
