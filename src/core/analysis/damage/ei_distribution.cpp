/*
 * Counts the outcomes of hits on listed enemies per player, enemy and skill, with a minion's hit
 * credited to its master. The constructor ranks the enemies and numbers the (player, rank) pairs.
 * Each scan keys a block's hits by (pair number, skill) and updates counts_ in one batch. finish
 * decodes the keys, sorts them and groups the rows into per-player target lists.
 */
#include "analysis/damage/ei_distribution.hpp"

#include <algorithm>
#include <tuple>

#include "evtc/classify.hpp"

namespace tessar::analysis {

EiDistributionPass::EiDistributionPass(const AnalysisInput& in)
    : new_encoding_(in.new_encoding),
      players_(in.actors.player_keys.size()),
      ranks_(rank_enemies(in.actors)),
      pairs_(players_, ranks_.key.size()) {}

void EiDistributionPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> hits) {
  // The block's hits are keyed first and counted after, so that the records are fetched ahead.
  pending_.clear();
  for (const std::uint32_t i : hits) {
    const EventSides& s = in.sides[i];
    if (s.dst_enemy == kNoActor) continue;
    const evtc::CombatEvent& e = in.events[i];
    std::uint32_t player;
    if (s.src_player != kNoActor) {
      player = std::uint32_t(s.src_player);
    } else if (auto master = minion_master_of(e, s, in.actors, in.team, in.history)) {
      player = *master;
    } else {
      continue;
    }
    // The high 32 bits hold the pair number and the low 32 bits the skill id, which key_high and
    // key_low split apart again in finish.
    pending_.push_back(Keyed<evtc::CombatEvent>{pair_key(pairs_.number(player, ranks_.rank[s.dst_enemy]), e.skill_id), &e});
  }
  counts_.update(pending_, [&](report::SkillHitCounts& c, const Keyed<evtc::CombatEvent>& h) {
    count_outcome(c, *h.item, new_encoding_);
  });
}

std::vector<std::vector<report::TargetHitCounts>> EiDistributionPass::finish() const {
  struct Row {
    std::uint64_t pair;  // (player, enemy rank)
    std::uint32_t skill_id;
    const report::SkillHitCounts* counts;
  };
  std::vector<Row> rows;
  rows.reserve(counts_.size());
  counts_.for_each([&](std::uint64_t key, const report::SkillHitCounts& c) {
    rows.push_back(Row{pairs_.pair(key_high(key)), key_low(key), &c});
  });
  // Sorting by pair_key(player, rank) and then by skill keeps each player's rows together, with
  // enemies ascending by actor key because ranks follow key order, and skills ascending by id.
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return std::tie(a.pair, a.skill_id) < std::tie(b.pair, b.skill_id); });

  std::vector<std::vector<report::TargetHitCounts>> out(players_);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<report::TargetHitCounts>& targets = out[key_high(rows[i].pair)];
    // A target entry starts whenever the pair changes, so in sorted rows each enemy gets one entry
    // per player.
    if (i == 0 || rows[i].pair != rows[i - 1].pair) targets.push_back(report::TargetHitCounts{ranks_.key[key_low(rows[i].pair)], {}});
    report::SkillHitCounts c = *rows[i].counts;
    // The stored counts do not hold the skill id, so it is taken from the key.
    c.skill_id = rows[i].skill_id;
    targets.back().skills.push_back(c);
  }
  return out;
}

}  // namespace tessar::analysis
