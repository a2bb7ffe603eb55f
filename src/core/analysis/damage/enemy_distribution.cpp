#include "analysis/damage/enemy_distribution.hpp"

#include "evtc/classify.hpp"

namespace tessar::analysis {

namespace {

struct Decision {
  bool create;  // the event makes the skill's record exist
  bool count;   // and adds to its statistics
};

// Which events make a record and which count (every counted one makes one), by buff kind and
// encoding. Classic buff records with a value are applications, not damage.
Decision decide(const evtc::CombatEvent& e, bool new_encoding) {
  const std::uint8_t r = e.result;
  if (e.buff == 0) return {r < 10 || r == 13, r <= 2};
  if (!new_encoding) return {r <= 4 && e.value == 0, r == 0 && e.value == 0};
  return {r >= 5 && r <= 18 && r != 7 && r != 10 && r != 11 && r != 12, r >= 14 && r <= 18};
}

}  // namespace

void EnemyDistributionPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> hits) {
  // The block's counted hits are keyed first and counted after, so that the records are fetched
  // ahead; the few that only make a record make it at once.
  pending_.clear();
  for (const std::uint32_t i : hits) {
    const std::int32_t enemy = in.sides[i].src_enemy;
    if (enemy == kNoActor) continue;
    const evtc::CombatEvent& e = in.events[i];
    const Decision d = decide(e, new_encoding_);
    if (!d.create) continue;
    const std::uint64_t key = pair_key(ranks_.rank[std::size_t(enemy)], e.skill_id);
    if (d.count) {
      pending_.push_back(Keyed<evtc::CombatEvent>{key, &e});
    } else {
      skills_.at(key).skill_id = e.skill_id;
    }
  }
  skills_.update(pending_, [&](report::EnemySkillDamage& s, const Keyed<evtc::CombatEvent>& h) {
    const evtc::CombatEvent& e = *h.item;
    s.skill_id = e.skill_id;
    const std::int32_t raw = e.buff == 0 ? e.value : (e.buff == 1 ? e.buff_damage : e.value);
    const std::uint64_t amount = raw > 0 ? std::uint64_t(raw) : 0;
    if (s.hits == 0 || amount < s.min) s.min = amount;
    if (amount > s.max) s.max = amount;
    s.total += amount;
    ++s.hits;
    if (e.result == 1) ++s.crit;
    if (e.is_flanking) ++s.flank;
    if (e.buff == 1) s.indirect = true;
  });
}

std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> EnemyDistributionPass::finish() const {
  // Ascending (rank, skill) is ascending (enemy key, skill id).
  std::map<std::uint64_t, std::vector<report::EnemySkillDamage>> out;
  auto at = out.end();
  skills_.for_each_sorted([&](std::uint64_t key, const report::EnemySkillDamage& s) {
    const std::uint64_t enemy = ranks_.key[key_high(key)];
    if (at == out.end() || at->first != enemy) at = out.emplace_hint(out.end(), enemy, std::vector<report::EnemySkillDamage>{});
    at->second.push_back(s);
  });
  return out;
}

}  // namespace tessar::analysis
