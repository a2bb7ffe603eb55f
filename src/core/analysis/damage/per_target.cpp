// Per-enemy connection records: the player's own connected hits on each enemy, and the downs,
// kills and interrupts the player (or a minion of the player) caused on it.
#include "analysis/damage/damage.hpp"
#include "evtc/classify.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

void PerTargetPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events) {
  const EnemyRanks& ranks = ranks_;
  PairTable<report::TargetStats>& records = records_;
  for (const std::uint32_t i : damage_events) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (s.dst_enemy == kNoActor) continue;
    const std::uint32_t rank = ranks.rank[s.dst_enemy];
    if (e.result == kResultInterrupt || e.result == kResultKillingBlow || e.result == kResultDowned) {
      // A minion's interrupt, down or killing blow belongs to its master.
      const auto attacker = attacker_of(e, s, in.actors, in.history);
      if (!attacker) continue;
      report::TargetStats& t = records.at(*attacker, rank);
      if (e.result == kResultInterrupt) t.interrupts += 1;
      if (e.result == kResultKillingBlow) t.killed += 1;
      if (e.result == kResultDowned) t.downed += 1;
      continue;
    }
    if (s.src_player == kNoActor) continue;
    const evtc::HitClass hit = evtc::classify_hit(e, in.new_encoding);
    if (hit.outcome != evtc::HitOutcome::hit) continue;
    report::TargetStats& t = records.at(std::uint32_t(s.src_player), rank);
    t.connected_hits += 1;
    t.connected_damage += hit.amount;
    if (hit.against_downed) t.against_downed_count += 1;
  }
}

std::vector<std::vector<report::TargetStats>> PerTargetPass::finish(const AnalysisInput& in) const {
  const EnemyRanks& ranks = ranks_;
  std::vector<std::vector<report::TargetStats>> out(in.actors.player_keys.size());
  records_.for_each([&](std::uint32_t player, std::uint32_t rank, report::TargetStats t) {
    t.enemy_id = ranks.key[rank];
    out[player].push_back(t);
  });
  return out;
}

}  // namespace tessar::analysis
