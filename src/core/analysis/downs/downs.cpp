#include "analysis/downs/downs.hpp"

#include <algorithm>

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// A combat record with the down or the killing-blow result.
void add_down(const AnalysisInput& in, std::uint32_t i, PlayerRecords players, std::vector<std::uint32_t>& down_events) {
  const evtc::CombatEvent& e = in.events[i];
  const EventSides& s = in.sides[i];
  // A down or kill of an enemy belongs to the player behind the source, pets included.
  if (s.dst_enemy != kNoActor) {
    if (const auto attacker = attacker_of(e, s, in.actors, in.history)) {
      report::PlayerOut& p = players[*attacker];
      ++(e.result == kResultDowned ? p.downs_dealt : p.kills_dealt);
    }
  }
  // Going down counts whoever caused it, friend, foe or the world.
  if (e.result == kResultDowned && s.dst_player != kNoActor) ++players[s.dst_player].downs_taken;
  if (e.result == kResultDowned && (s.dst_enemy != kNoActor || s.dst_player != kNoActor)) down_events.push_back(i);
}

bool is_down_result(std::uint8_t result) { return result == kResultDowned || result == kResultKillingBlow; }

}  // namespace

void compute_downs(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players,
                   std::vector<std::uint32_t>& down_events) {
  if (players.empty()) return;
  const std::size_t first = down_events.size();
  for (const std::uint32_t i : block.damage) {
    if (is_down_result(in.events[i].result)) add_down(in, i, players, down_events);
  }
  // Downs and kills count on combat records that are no damage event as well.
  const std::size_t from_damage = down_events.size();
  for (const std::uint32_t i : block.other) {
    const evtc::CombatEvent& e = in.events[i];
    if (e.is_statechange == 0) {
      if (is_down_result(e.result)) add_down(in, i, players, down_events);
    } else if (e.is_statechange == kChangeDead) {
      // Deaths are rare; the alias look-up does not depend on how state changes' sides are kept.
      if (const std::uint32_t* p = in.actors.player(e.src_agent)) ++players[*p].deaths;
    }
  }
  // The downs stay in event order.
  if (from_damage != first && down_events.size() != from_damage) {
    std::inplace_merge(down_events.begin() + std::ptrdiff_t(first), down_events.begin() + std::ptrdiff_t(from_damage),
                       down_events.end());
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
