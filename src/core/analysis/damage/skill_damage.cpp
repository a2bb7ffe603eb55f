// Per-skill damage tables: what each player dealt per skill (overall and per enemy, minions
// included) and what hit the player per skill.
#include <algorithm>
#include <cstdint>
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

// A lambda rather than a function, so that the sorts of hundreds of thousands of rows inline it.
constexpr auto row_less = [](const Row& a, const Row& b) {
  return std::tie(a.player, a.rank, a.skill_id) < std::tie(b.player, b.rank, b.skill_id);
};

}  // namespace

SkillDamagePass::SkillDamagePass(const AnalysisInput& in)
    : players_(in.actors.player_keys.size()),
      ranks_(rank_enemies(in.actors)),
      pairs_(players_, ranks_.key.size()) {}

void SkillDamagePass::credit(std::uint32_t player, std::int32_t dst_enemy, const evtc::CombatEvent& e) {
  if (dst_enemy == kNoActor) {
    elsewhere_hits_.push_back(Keyed<evtc::CombatEvent>{pair_key(player, e.skill_id), &e});
  } else {
    targeted_hits_.push_back(
        Keyed<evtc::CombatEvent>{pair_key(pairs_.number(player, ranks_.rank[dst_enemy]), e.skill_id), &e});
  }
}

void SkillDamagePass::scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events) {
  // The block's hits are keyed first and added after, so that the records are fetched ahead.
  targeted_hits_.clear();
  elsewhere_hits_.clear();
  taken_hits_.clear();
  for (const std::uint32_t i : damage_events) {
    const evtc::CombatEvent& e = in.events[i];
    if (evtc::counted_damage(e) == 0) continue;
    const EventSides& s = in.sides[i];
    if (s.src_player != kNoActor) {
      if (s.dst_enemy != kNoActor) credit(std::uint32_t(s.src_player), s.dst_enemy, e);
    } else if (next_minion_hit_ < in.minion_hits.size() && in.minion_hits[next_minion_hit_].event == i) {
      // The minion rule's own iff test keeps friendly targets out; its destination is not tested.
      // Every minion hit is such an event, so the list is met in step.
      credit(in.minion_hits[next_minion_hit_].master, s.dst_enemy, e);
      ++next_minion_hit_;
    }
    if (s.dst_player != kNoActor) {
      taken_hits_.push_back(Keyed<evtc::CombatEvent>{pair_key(std::uint32_t(s.dst_player), e.skill_id), &e});
    }
  }
  // Only counted hits were queued, and a counted hit's amount is its damage amount.
  auto add = [](report::SkillDamageEntry& entry, const Keyed<evtc::CombatEvent>& hit) {
    add_skill_hit(entry, evtc::damage_amount(*hit.item), *hit.item);
  };
  targeted_.update(targeted_hits_, add);
  elsewhere_.update(elsewhere_hits_, add);
  taken_.update(taken_hits_, add);
}

std::vector<report::SkillDamage> SkillDamagePass::finish() const {
  std::vector<report::SkillDamage> out(players_);
  taken_.for_each_sorted([&](std::uint64_t key, const report::SkillDamageEntry& value) {
    report::SkillDamageEntry entry = value;
    entry.skill_id = key_low(key);
    out[key_high(key)].taken.push_back(entry);
  });

  std::vector<Row> rows;
  rows.reserve(targeted_.size());
  targeted_.for_each([&](std::uint64_t key, const report::SkillDamageEntry& value) {
    const std::uint64_t pair = pairs_.pair(key_high(key));
    rows.push_back(Row{key_high(pair), key_low(pair), key_low(key), &value});
  });
  std::sort(rows.begin(), rows.end(), row_less);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    std::vector<report::TargetSkills>& lists = out[r.player].per_target;
    if (i == 0 || r.player != rows[i - 1].player || r.rank != rows[i - 1].rank) {
      lists.push_back(report::TargetSkills{ranks_.key[r.rank], {}});
    }
    report::SkillDamageEntry entry = *r.entry;
    entry.skill_id = r.skill_id;
    lists.back().skills.push_back(entry);
  }

  // Outgoing: every record of a (player, skill), whatever the target, merged.
  for (Row& r : rows) r.rank = 0;
  elsewhere_.for_each([&](std::uint64_t key, const report::SkillDamageEntry& value) {
    rows.push_back(Row{key_high(key), 0, key_low(key), &value});
  });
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
