// Squad damage to enemies (direct and through minions) and damage taken by players.
#include "analysis/damage/damage.hpp"

#include <algorithm>
#include <numeric>

namespace tessar::analysis {

EnemyRanks rank_enemies(const ActorLookups& actors) {
  const std::vector<std::uint64_t>& keys = actors.enemy_keys;
  std::vector<std::uint32_t> order(keys.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  EnemyRanks r;
  r.rank.resize(keys.size());
  for (std::uint32_t idx : order) {
    if (r.key.empty() || r.key.back() != keys[idx]) r.key.push_back(keys[idx]);
    r.rank[idx] = std::uint32_t(r.key.size() - 1);
  }
  return r;
}

void DamagePass::scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events, PlayerRecords players) {
  for (const std::uint32_t i : damage_events) {
    const evtc::CombatEvent& e = in.events[i];
    const std::uint64_t amount = evtc::counted_damage(e);
    if (amount == 0) continue;
    const EventSides& s = in.sides[i];
    const bool dealt = s.src_player != kNoActor && s.dst_enemy != kNoActor;
    if (dealt) {
      players[s.src_player].damage.total += amount;
      per_enemy_.at(std::uint32_t(s.src_player), ranks_.rank[s.dst_enemy]) += amount;
    }
    // Everything that hurt a player counts, whoever dealt it (allies and the player included).
    if (s.dst_player != kNoActor) players[s.dst_player].damage_taken += amount;
    if (dealt || s.dst_player != kNoActor) skills_.slot(e.skill_id);
  }
}

std::set<std::uint32_t> DamagePass::finish(const AnalysisInput& in, PlayerRecords players) {

  // A minion's hit on a foe that is not one of the listed enemies still counts in the total.
  for (const MinionHit& h : in.minion_hits) {
    players[h.master].damage.total += h.amount;
    if (h.target_enemy != kNoActor) per_enemy_.at(h.master, ranks_.rank[h.target_enemy]) += h.amount;
    skills_.slot(h.skill_id);
  }

  for (report::PlayerOut& p : players) p.damage.dps = double(p.damage.total) / in.duration_s;
  per_enemy_.for_each([&](std::uint32_t player, std::uint32_t rank, std::uint64_t damage) {
    players[player].damage.per_enemy.push_back(report::EnemyDamage{ranks_.key[rank], damage});
  });
  std::set<std::uint32_t> skill_ids;
  for (std::uint32_t slot = 0; slot < skills_.size(); ++slot) skill_ids.insert(std::uint32_t(skills_.key(slot)));
  return skill_ids;
}

}  // namespace tessar::analysis
