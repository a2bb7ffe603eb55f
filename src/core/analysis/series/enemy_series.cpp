/*
 * Builds per-enemy cumulative damage series over fixed time buckets. The constructor ranks the
 * enemies and makes one empty series per rank. scan credits each damaging hit to its dealing
 * enemy's bucket and can run over several hit lists. finish turns bucket sums into running totals
 * and returns the non-empty series keyed by each rank's enemy key.
 */
#include "analysis/series/enemy_series.hpp"

#include <numeric>

#include "analysis/series/timeseries.hpp"
#include "evtc/classify.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::analysis {

EnemySeriesPass::EnemySeriesPass(const AnalysisInput& in)
    : log_start_(in.log_start),
      length_(series_length(in.duration_ms)),
      ranks_(rank_enemies(in.actors)),
      by_rank_(ranks_.key.size()) {}

void EnemySeriesPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> hits) {
  const std::size_t n = length_;
  for (const std::uint32_t i : hits) {
    const evtc::CombatEvent& e = in.events[i];
    const std::uint64_t amount = evtc::damage_amount(e);
    // Zero-damage hits are skipped, so an enemy that dealt nothing never gets a series allocated.
    if (amount == 0) continue;
    // The dealer: the enemy behind the source's master id, else the source itself.
    std::int32_t dealer = kNoActor;
    // A minion's damage is credited to its master's enemy when the master id resolves to an enemy
    // at the event's time. Otherwise the source's own side is used.
    if (e.src_master_instance_id != 0) {
      if (const auto master = in.history.resolve(e.src_master_instance_id, e.time)) {
        if (const std::uint32_t* enemy = in.actors.enemy(*master)) dealer = std::int32_t(*enemy);
      }
    }
    if (dealer == kNoActor) dealer = in.sides[i].src_enemy;
    if (dealer == kNoActor) continue;
    const std::size_t b = series_bucket(e.time, log_start_, n);
    // Hits whose bucket falls past the series length are dropped.
    if (b >= n) continue;
    report::EnemySeries& s = by_rank_[ranks_.rank[std::size_t(dealer)]];
    // Series are allocated on first damage, which lets finish leave out enemies with none.
    if (s.damage.empty()) {
      s.damage.resize(n);
      s.power_damage.resize(n);
    }
    s.damage[b] += amount;
    // Power damage counts only skills that are not condition skills; total damage counts both.
    if (!evtc::is_condition_skill(e.skill_id)) s.power_damage[b] += amount;
  }
}

std::map<std::uint64_t, report::EnemySeries> EnemySeriesPass::finish() {
  std::map<std::uint64_t, report::EnemySeries> out;
  for (std::size_t r = 0; r < by_rank_.size(); ++r) {
    report::EnemySeries& s = by_rank_[r];
    if (s.damage.empty()) continue;
    // Per-bucket sums become running totals, for example [5, 0, 3] becomes [5, 5, 8].
    std::partial_sum(s.damage.begin(), s.damage.end(), s.damage.begin());
    std::partial_sum(s.power_damage.begin(), s.power_damage.end(), s.power_damage.begin());
    out.emplace_hint(out.end(), ranks_.key[r], std::move(s));
  }
  return out;
}

}  // namespace tessar::analysis
