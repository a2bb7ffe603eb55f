// Per-skill damage tables: what each player dealt per skill (overall and per enemy, minions
// included) and what hit the player per skill.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <tuple>

#include "analysis/damage/damage.hpp"

namespace tessar::analysis {

namespace {

// Two records of one skill as one: sums add, the extremes of both are kept.
void merge_skill(report::SkillDamageEntry& into, const report::SkillDamageEntry& from) {
  if (from.hits == 0) return;
  into.min = into.hits == 0 ? from.min : std::min(into.min, from.min);
  into.max = std::max(into.max, from.max);
  into.total += from.total;
  into.hits += from.hits;
  into.crit_hits += from.crit_hits;
  into.flank_hits += from.flank_hits;
}

struct Row {
  std::uint32_t player;
  std::uint32_t rank;  // enemy rank; unused for the outgoing list
  std::uint32_t skill_id;
  const report::SkillDamageEntry* entry;
};

bool row_less(const Row& a, const Row& b) {
  return std::tie(a.player, a.rank, a.skill_id) < std::tie(b.player, b.rank, b.skill_id);
}

}  // namespace

std::vector<report::SkillDamage> compute_skill_damage(const AnalysisInput& in) {
  const std::size_t n = in.actors.player_keys.size();
  const EnemyRanks ranks = rank_enemies(in.actors);
  const std::uint64_t rank_count = ranks.key.size();

  // Per (player, enemy, skill) records; the outgoing list is their merge plus the minions' hits
  // on foes outside the enemy list, so each hit updates one record. A (player, enemy) pair is
  // numbered player * rank_count + rank when that fits 32 bits (any real log), else densely.
  const bool flat_pairs = std::uint64_t(n) * rank_count <= std::numeric_limits<std::uint32_t>::max();
  KeySlots pairs;
  SlotTable<report::SkillDamageEntry> targeted;  // (pair number, skill)
  SlotTable<report::SkillDamageEntry> elsewhere;  // (player, skill): minion hits on non-enemies
  SlotTable<report::SkillDamageEntry> taken;      // (player, skill)

  auto pair_number = [&](std::uint32_t player, std::uint32_t rank) {
    return flat_pairs ? std::uint32_t(player * rank_count + rank) : pairs.slot(pair_key(player, rank));
  };
  auto credit = [&](std::uint32_t player, std::int32_t dst_enemy, std::uint64_t amount, const evtc::CombatEvent& e) {
    if (dst_enemy == kNoActor) {
      add_skill_hit(elsewhere.at(pair_key(player, e.skill_id)), amount, e);
    } else {
      add_skill_hit(targeted.at(pair_key(pair_number(player, ranks.rank[dst_enemy]), e.skill_id)), amount, e);
    }
  };

  for (std::size_t i = 0; i < in.events.size(); ++i) {
    const evtc::CombatEvent& e = in.events[i];
    const std::uint64_t amount = evtc::counted_damage(e);
    if (amount == 0) continue;
    const EventSides& s = in.sides[i];
    if (s.src_player != kNoActor) {
      if (s.dst_enemy != kNoActor) credit(std::uint32_t(s.src_player), s.dst_enemy, amount, e);
    } else if (e.iff != 0) {
      // The minion rule's own iff test keeps friendly targets out; its destination is not tested.
      if (auto master = minion_master_of(e, s, in.actors, in.team, in.history)) credit(*master, s.dst_enemy, amount, e);
    }
    if (s.dst_player != kNoActor) add_skill_hit(taken.at(pair_key(std::uint32_t(s.dst_player), e.skill_id)), amount, e);
  }

  std::vector<report::SkillDamage> out(n);
  for (std::uint32_t slot : taken.sorted_slots()) {
    report::SkillDamageEntry entry = taken.value(slot);
    entry.skill_id = key_low(taken.key(slot));
    out[key_high(taken.key(slot))].taken.push_back(entry);
  }

  std::vector<Row> rows;
  rows.reserve(targeted.size());
  for (std::uint32_t slot = 0; slot < targeted.size(); ++slot) {
    const std::uint64_t key = targeted.key(slot);
    const std::uint32_t pair = key_high(key);
    Row row{0, 0, key_low(key), &targeted.value(slot)};
    if (flat_pairs) {
      row.player = std::uint32_t(pair / rank_count);
      row.rank = std::uint32_t(pair % rank_count);
    } else {
      row.player = key_high(pairs.key(pair));
      row.rank = key_low(pairs.key(pair));
    }
    rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), row_less);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::vector<report::TargetSkills>& lists = out[r.player].per_target;
    if (i == 0 || r.player != rows[i - 1].player || r.rank != rows[i - 1].rank) {
      lists.push_back(report::TargetSkills{ranks.key[r.rank], {}});
    }
    report::SkillDamageEntry entry = *r.entry;
    entry.skill_id = r.skill_id;
    lists.back().skills.push_back(entry);
  }

  // Outgoing: every record of a (player, skill), whatever the target, merged.
  for (Row& r : rows) r.rank = 0;
  for (std::uint32_t slot = 0; slot < elsewhere.size(); ++slot) {
    const std::uint64_t key = elsewhere.key(slot);
    rows.push_back(Row{key_high(key), 0, key_low(key), &elsewhere.value(slot)});
  }
  std::sort(rows.begin(), rows.end(), row_less);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::vector<report::SkillDamageEntry>& list = out[r.player].outgoing;
    if (i == 0 || r.player != rows[i - 1].player || r.skill_id != rows[i - 1].skill_id) {
      list.push_back(report::SkillDamageEntry{});
      list.back().skill_id = r.skill_id;
    }
    merge_skill(list.back(), *r.entry);
  }
  return out;
}

}  // namespace tessar::analysis
