/*
 * Finds which enemies engaged the squad and how much damage each enemy dealt to it. scan flags an
 * enemy when a player crowd-controls it or when it damages a player. It also sums the other damage
 * to players per source agent, along with the first master id that source names. finish runs after
 * the damage pass: it adds every enemy that took squad damage and credits each source to its
 * resolved master's enemy key.
 */
#include "analysis/damage/engagement.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

void EngagementPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events) {
  for (const std::uint32_t i : damage_events) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (e.result == kResultCrowdControl) {
      // Crowd control counts one way only: a player disabling an enemy engages it, an NPC that
      // merely disabled a player (say, a guard's knockback) does not.
      if (s.src_player != kNoActor && s.dst_enemy != kNoActor) engaged_[std::size_t(s.dst_enemy)] = true;
      continue;
    }
    const std::uint64_t amount = evtc::damage_amount(e);
    // Only nonzero damage that lands on a player counts from here on.
    if (amount == 0 || s.dst_player == kNoActor) continue;
    if (s.src_enemy != kNoActor) engaged_[std::size_t(s.src_enemy)] = true;

    // Breakbar damage, hits with iff 0 and hits from players stay out of the per-source sums.
    if (e.result == kResultBreakbar || e.iff == 0 || s.src_player != kNoActor) continue;
    const std::uint32_t* slot = source_index_.find(e.src_agent);
    if (!slot) {
      source_index_.set(e.src_agent, std::uint32_t(sources_.size()));
      sources_.push_back(SourceSum{e.src_agent});
      slot = source_index_.find(e.src_agent);
    }
    SourceSum& sum = sources_[*slot];
    sum.damage += amount;
    // The first hit that names a master fixes the master id and time, so the master is resolved at
    // that hit's time.
    if (sum.master_id == 0 && e.src_master_instance_id != 0) {
      sum.master_id = e.src_master_instance_id;
      sum.master_time = e.time;
    }
  }
}

Engagement EngagementPass::finish(const AnalysisInput& in, std::span<const report::PlayerOut> players) {
  Engagement out;
  const ActorLookups& actors = in.actors;

  // Damage the squad dealt (direct and through minions), already collapsed to enemy keys.
  for (const auto& player : players) {
    for (const auto& hit : player.damage.per_enemy) {
      if (hit.total > 0) out.engaged_enemies.insert(hit.enemy_id);
    }
  }
  for (std::size_t i = 0; i < engaged_.size(); ++i) {
    if (engaged_[i]) out.engaged_enemies.insert(actors.enemy_keys[i]);
  }

  for (const SourceSum& sum : sources_) {
    std::uint64_t credited = sum.agent;
    if (sum.master_id != 0) {
      if (auto master = in.history.resolve(sum.master_id, sum.master_time)) credited = *master;
    }
    // A source whose owner is not a listed enemy is dropped, and entries that share an actor key
    // add into one total.
    if (const std::uint32_t* enemy = actors.enemy(credited)) out.enemy_damage_to_squad[actors.enemy_keys[*enemy]] += sum.damage;
  }
  return out;
}

}  // namespace tessar::analysis
