#include "analysis/series/enemy_series.hpp"

#include <numeric>

#include "analysis/damage/damage.hpp"
#include "analysis/series/timeseries.hpp"
#include "evtc/classify.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::analysis {

std::map<std::uint64_t, report::EnemySeries> compute_enemy_series(std::span<const evtc::CombatEvent> events,
                                                                  std::uint64_t duration_ms,
                                                                  const evtc::InstanceHistory& history,
                                                                  const ActorLookups& actors) {
  std::map<std::uint64_t, report::EnemySeries> out;
  if (events.empty()) return out;
  const std::uint64_t log_start = events.front().time;
  const std::size_t n = series_length(duration_ms);
  // Series by enemy rank (one per actor key), so a hit finds its series without a tree walk.
  const EnemyRanks ranks = rank_enemies(actors);
  std::vector<report::EnemySeries> by_rank(ranks.key.size());
  for (const evtc::CombatEvent& e : events) {
    const std::uint64_t amount = evtc::counted_damage(e);
    if (amount == 0 || e.iff == 0) continue;
    // The dealer: the enemy behind the source's master id, else the source itself.
    const std::uint32_t* dealer = nullptr;
    if (e.src_master_instance_id != 0) {
      if (const auto master = history.resolve(e.src_master_instance_id, e.time)) dealer = actors.enemy(*master);
    }
    if (!dealer) dealer = actors.enemy(e.src_agent);
    if (!dealer) continue;
    const std::size_t b = series_bucket(e.time, log_start, n);
    if (b >= n) continue;
    report::EnemySeries& s = by_rank[ranks.rank[*dealer]];
    if (s.damage.empty()) {
      s.damage.resize(n);
      s.power_damage.resize(n);
    }
    s.damage[b] += amount;
    if (!evtc::is_condition_skill(e.skill_id)) s.power_damage[b] += amount;
  }
  for (std::size_t r = 0; r < by_rank.size(); ++r) {
    report::EnemySeries& s = by_rank[r];
    if (s.damage.empty()) continue;
    std::partial_sum(s.damage.begin(), s.damage.end(), s.damage.begin());
    std::partial_sum(s.power_damage.begin(), s.power_damage.end(), s.power_damage.begin());
    out.emplace(ranks.key[r], std::move(s));
  }
  return out;
}

}  // namespace tessar::analysis
