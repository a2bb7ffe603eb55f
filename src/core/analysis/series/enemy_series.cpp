#include "analysis/series/enemy_series.hpp"

#include <numeric>

#include "analysis/series/timeseries.hpp"
#include "evtc/classify.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::analysis {

EnemySeriesPass::EnemySeriesPass(std::uint64_t log_start, std::uint64_t duration_ms,
                                 const evtc::InstanceHistory& history, const ActorLookups& actors)
    : log_start_(log_start),
      length_(series_length(duration_ms)),
      history_(history),
      actors_(actors),
      ranks_(rank_enemies(actors)),
      by_rank_(ranks_.key.size()) {}

void EnemySeriesPass::scan(std::span<const evtc::CombatEvent* const> hits) {
  const std::size_t n = length_;
  for (const evtc::CombatEvent* hit : hits) {
    const evtc::CombatEvent& e = *hit;
    const std::uint64_t amount = evtc::damage_amount(e);
    if (amount == 0) continue;
    // The dealer: the enemy behind the source's master id, else the source itself.
    const std::uint32_t* dealer = nullptr;
    if (e.src_master_instance_id != 0) {
      if (const auto master = history_.resolve(e.src_master_instance_id, e.time)) dealer = actors_.enemy(*master);
    }
    if (!dealer) dealer = actors_.enemy(e.src_agent);
    if (!dealer) continue;
    const std::size_t b = series_bucket(e.time, log_start_, n);
    if (b >= n) continue;
    report::EnemySeries& s = by_rank_[ranks_.rank[*dealer]];
    if (s.damage.empty()) {
      s.damage.resize(n);
      s.power_damage.resize(n);
    }
    s.damage[b] += amount;
    if (!evtc::is_condition_skill(e.skill_id)) s.power_damage[b] += amount;
  }
}

std::map<std::uint64_t, report::EnemySeries> EnemySeriesPass::finish() {
  std::map<std::uint64_t, report::EnemySeries> out;
  for (std::size_t r = 0; r < by_rank_.size(); ++r) {
    report::EnemySeries& s = by_rank_[r];
    if (s.damage.empty()) continue;
    std::partial_sum(s.damage.begin(), s.damage.end(), s.damage.begin());
    std::partial_sum(s.power_damage.begin(), s.power_damage.end(), s.power_damage.begin());
    out.emplace_hint(out.end(), ranks_.key[r], std::move(s));
  }
  return out;
}

}  // namespace tessar::analysis
