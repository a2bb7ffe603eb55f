#include "analysis/damage/enemy_distribution.hpp"

#include "analysis/damage/damage.hpp"
#include "evtc/classify.hpp"

namespace tessar::analysis {

namespace {

struct Decision {
  bool create;  // the event makes the skill's record exist
  bool count;   // and adds to its statistics
};

// Which events make a record and which count, by buff kind and encoding. Classic buff records
// with a value are applications, not damage.
Decision decide(const evtc::CombatEvent& e, bool new_encoding) {
  const std::uint8_t r = e.result;
  if (e.buff == 0) return {r < 10 || r == 13, r <= 2};
  if (!new_encoding) return {r <= 4 && e.value == 0, r == 0 && e.value == 0};
  return {r >= 5 && r <= 18 && r != 7 && r != 10 && r != 11 && r != 12, r >= 14 && r <= 18};
}

}  // namespace

std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> compute_enemy_distribution(
    std::span<const evtc::CombatEvent> events, bool new_encoding, const ActorLookups& actors) {
  // Records by (enemy rank, skill) in a flat table: a hit costs one hash probe, not two tree walks.
  const EnemyRanks ranks = rank_enemies(actors);
  SlotTable<report::EnemySkillDamage> skills;
  for (const evtc::CombatEvent& e : events) {
    if (!evtc::is_damage_event(e) || e.result == evtc::kinds::kResultBreakbar ||
        e.result == evtc::kinds::kResultCrowdControl || e.iff == 0) {
      continue;
    }
    const std::uint32_t* enemy = actors.enemy(e.src_agent);
    if (!enemy) continue;
    const Decision d = decide(e, new_encoding);
    if (!d.create) continue;
    report::EnemySkillDamage& s = skills.at(pair_key(ranks.rank[*enemy], e.skill_id));
    s.skill_id = e.skill_id;
    if (!d.count) continue;
    const std::int32_t raw = e.buff == 0 ? e.value : (e.buff == 1 ? e.buff_damage : e.value);
    const std::uint64_t amount = raw > 0 ? std::uint64_t(raw) : 0;
    if (s.hits == 0 || amount < s.min) s.min = amount;
    if (amount > s.max) s.max = amount;
    s.total += amount;
    ++s.hits;
    if (e.result == 1) ++s.crit;
    if (e.is_flanking) ++s.flank;
    if (e.buff == 1) s.indirect = true;
  }
  // Ascending (rank, skill) is ascending (enemy key, skill id).
  std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> out;
  for (std::uint32_t slot : skills.sorted_slots()) {
    out[ranks.key[key_high(skills.key(slot))]].push_back(skills.value(slot));
  }
  return out;
}

}  // namespace tessar::analysis
