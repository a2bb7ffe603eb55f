#include "analysis/downs/downs.hpp"

#include "evtc/classify.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// A strike that downed or killed an enemy or a player.
void add_down(const AnalysisInput& in, std::uint32_t i, PlayerRecords players, std::vector<std::uint32_t>& down_events) {
  const evtc::CombatEvent& e = in.events[i];
  const EventSides& s = in.sides[i];
  const bool downed = e.result == kResultDowned;
  // A down or kill of an enemy belongs to the player behind the source, pets included.
  if (s.dst_enemy != kNoActor) {
    if (const auto attacker = attacker_of(e, s, in.actors, in.history)) {
      report::PlayerOut& p = players[*attacker];
      ++(downed ? p.downs_dealt : p.kills_dealt);
    }
  }
  // Going down counts whoever caused it, friend, foe or the world.
  if (downed && s.dst_player != kNoActor) ++players[s.dst_player].downs_taken;
  if (downed && (s.dst_enemy != kNoActor || s.dst_player != kNoActor)) down_events.push_back(i);
}

}  // namespace

void compute_downs(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players,
                   std::vector<std::uint32_t>& down_events) {
  if (players.empty()) return;
  // Downs and kills are strikes, so they stay in event order; deaths are state changes.
  for (const std::uint32_t i : block.damage) {
    const evtc::CombatEvent& e = in.events[i];
    if (evtc::is_downing_hit(e) || evtc::is_killing_blow(e)) add_down(in, i, players, down_events);
  }
  for (const std::uint32_t i : block.other) {
    const evtc::CombatEvent& e = in.events[i];
    if (e.is_statechange != kChangeDead) continue;
    // Deaths are rare; the alias look-up does not depend on how state changes' sides are kept.
    if (const std::uint32_t* p = in.actors.player(e.src_agent)) ++players[*p].deaths;
  }
}

void add_contribution_damage(std::vector<report::TargetStats>& per_target,
                             const std::map<std::uint64_t, std::uint64_t>& contribution_damage) {
  if (contribution_damage.empty()) return;
  // Both sides are ascending by enemy key: one merge keeps the order and adds the records of
  // enemies the player only touched inside down windows.
  std::vector<report::TargetStats> merged;
  merged.reserve(per_target.size() + contribution_damage.size());
  auto t = per_target.begin();
  for (const auto& [key, damage] : contribution_damage) {
    while (t != per_target.end() && t->enemy_id < key) merged.push_back(*t++);
    if (t != per_target.end() && t->enemy_id == key) {
      merged.push_back(*t++);
    } else {
      merged.push_back(report::TargetStats{});
      merged.back().enemy_id = key;
    }
    merged.back().downs_contribution_damage += damage;
  }
  while (t != per_target.end()) merged.push_back(*t++);
  per_target = std::move(merged);
}

}  // namespace tessar::analysis
