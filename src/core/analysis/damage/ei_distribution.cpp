#include "analysis/damage/ei_distribution.hpp"

#include <algorithm>
#include <tuple>

#include "analysis/damage/damage.hpp"
#include "evtc/classify.hpp"

namespace tessar::analysis {

std::vector<std::vector<report::TargetHitCounts>> compute_ei_distribution(std::span<const evtc::CombatEvent> events,
                                                                          bool new_encoding, const ActorLookups& actors,
                                                                          const TeamContext& team,
                                                                          const evtc::InstanceHistory& history) {
  const EnemyRanks ranks = rank_enemies(actors);
  KeySlots pairs;                             // (player, enemy rank)
  SlotTable<report::SkillHitCounts> counts;  // (pair slot, skill)

  for (const evtc::CombatEvent& e : events) {
    // Sides are looked up only for the few events that pass the cheap field tests.
    if (!evtc::is_distribution_hit(e, new_encoding)) continue;
    const std::uint32_t* enemy = actors.enemy(e.dst_agent);
    if (!enemy) continue;
    EventSides s;
    s.dst_enemy = std::int32_t(*enemy);
    if (const std::uint32_t* p = actors.player(e.src_agent)) s.src_player = std::int32_t(*p);
    std::uint32_t player;
    if (s.src_player != kNoActor) {
      player = std::uint32_t(s.src_player);
    } else if (auto master = minion_master_of(e, s, actors, team, history)) {
      player = *master;
    } else {
      continue;
    }
    const std::uint32_t pair = pairs.slot(pair_key(player, ranks.rank[s.dst_enemy]));
    report::SkillHitCounts& c = counts.at(pair_key(pair, e.skill_id));
    if (!evtc::is_direct_outcome(e)) c.hits += 1;
    if (e.buff == 1) c.indirect = true;
    const evtc::HitClass hit = evtc::classify_hit(e, new_encoding);
    switch (hit.outcome) {
      case evtc::HitOutcome::hit:
        c.connected += 1;
        if (hit.glancing) c.glance += 1;
        break;
      case evtc::HitOutcome::blocked: c.blocked += 1; break;
      case evtc::HitOutcome::evaded: c.evaded += 1; break;
      case evtc::HitOutcome::interrupted: c.interrupted += 1; break;
      case evtc::HitOutcome::invulnerable: c.invulnerable += 1; break;
      case evtc::HitOutcome::missed: c.missed += 1; break;
      case evtc::HitOutcome::none: break;
    }
  }

  struct Row {
    std::uint64_t pair;  // (player, enemy rank)
    std::uint32_t skill_id;
    std::uint32_t slot;
  };
  std::vector<Row> rows;
  rows.reserve(counts.size());
  for (std::uint32_t slot = 0; slot < counts.size(); ++slot) {
    const std::uint64_t key = counts.key(slot);
    rows.push_back(Row{pairs.key(key_high(key)), key_low(key), slot});
  }
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return std::tie(a.pair, a.skill_id) < std::tie(b.pair, b.skill_id); });

  std::vector<std::vector<report::TargetHitCounts>> out(actors.player_keys.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<report::TargetHitCounts>& targets = out[key_high(rows[i].pair)];
    if (i == 0 || rows[i].pair != rows[i - 1].pair) targets.push_back(report::TargetHitCounts{ranks.key[key_low(rows[i].pair)], {}});
    report::SkillHitCounts c = counts.value(rows[i].slot);
    c.skill_id = rows[i].skill_id;
    targets.back().skills.push_back(c);
  }
  return out;
}

}  // namespace tessar::analysis
