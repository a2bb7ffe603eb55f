// Damage accounting: what players dealt (directly and through minions) and took, per skill and
// per enemy, their hit statistics, defenses and per-target records. Passes fill the players'
// records or return lists indexed by player index (see ActorLookups).
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "analysis/input.hpp"
#include "analysis/block_events.hpp"
#include "evtc/classify.hpp"
#include "util/address_index.hpp"
#include "util/keyed_values.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

void compute_hit_stats(const AnalysisInput& in, std::span<const std::uint32_t> damage_events, PlayerRecords players);

// ---- tables shared by the damage passes ----

// Enemy indices ranked by actor key. Per-enemy lists must come out in ascending key, and two
// enemy entries that carry the same key are one actor in the Report, so they share a rank and
// their sums merge.
struct EnemyRanks {
  std::vector<std::uint32_t> rank;  // enemy index -> rank
  std::vector<std::uint64_t> key;   // rank -> actor key, ascending
};
EnemyRanks rank_enemies(const ActorLookups& actors);

// Two 32-bit parts as one key: (player, enemy rank), (player, skill id), ... Sorting such keys
// orders by the first part, then by the second (by enemy key, for enemy ranks).
inline std::uint64_t pair_key(std::uint32_t high, std::uint32_t low) { return (std::uint64_t(high) << 32) | low; }
inline std::uint32_t key_high(std::uint64_t key) { return std::uint32_t(key >> 32); }
inline std::uint32_t key_low(std::uint64_t key) { return std::uint32_t(key); }

// Dense slot numbers for sparse 64-bit composite keys ((player, enemy rank), (player, skill), ...).
// Most (player, enemy) pairs never meet, so dense player-by-enemy arrays would waste memory on
// large logs; consecutive events often repeat a key, so the last key and its slot are
// remembered (the key itself, not read back from the large list, which would miss the cache).
class KeySlots {
 public:
  std::uint32_t slot(std::uint64_t key) {
    if (!keys_.empty() && last_key_ == key) return last_;
    if (const std::uint32_t* found = index_.find(key)) {
      last_ = *found;
    } else {
      last_ = std::uint32_t(keys_.size());
      index_.set(key, last_);
      keys_.push_back(key);
    }
    last_key_ = key;
    return last_;
  }
  std::size_t size() const { return keys_.size(); }
  std::uint64_t key(std::uint32_t slot) const { return keys_[slot]; }

 private:
  AddressIndex index_;
  std::vector<std::uint64_t> keys_;
  std::uint64_t last_key_ = 0;
  std::uint32_t last_ = 0;
};

// Numbers (player, enemy rank) pairs for composite keys: player * enemy ranks + rank when every
// pair fits 32 bits (any real log), which needs no look-up per hit, else densely as met.
class PairNumbers {
 public:
  PairNumbers(std::size_t players, std::size_t ranks)
      : ranks_(ranks), flat_(std::uint64_t(players) * ranks <= std::numeric_limits<std::uint32_t>::max()) {}
  std::uint32_t number(std::uint32_t player, std::uint32_t rank) {
    return flat_ ? std::uint32_t(player * ranks_ + rank) : dense_.slot(pair_key(player, rank));
  }
  // The pair a number stands for, as pair_key(player, rank).
  std::uint64_t pair(std::uint32_t number) const {
    return flat_ ? pair_key(std::uint32_t(number / ranks_), std::uint32_t(number % ranks_)) : dense_.key(number);
  }

 private:
  std::uint64_t ranks_;
  bool flat_;
  KeySlots dense_;
};

// A value per (player, enemy rank) pair that met, read back in ascending (player, rank). Where
// the players by enemies stay few (any real log) the values lie in one array at player * enemy
// ranks + rank: a hit is one array access, where a hash look-up would miss the cache.
template <class T>
class PairTable {
 public:
  PairTable(std::size_t players, std::size_t ranks)
      : ranks_(ranks), dense_(players * ranks <= kDensePairs), values_(dense_ ? players * ranks : 0),
        met_(values_.size(), false) {}
  T& at(std::uint32_t player, std::uint32_t rank) {
    if (!dense_) return sparse_.at(pair_key(player, rank));
    const std::size_t i = std::size_t(player) * ranks_ + rank;
    met_[i] = true;
    return values_[i];
  }
  // Calls f(player, rank, value) for every pair met, in ascending (player, rank).
  template <class F>
  void for_each(F&& f) const {
    if (dense_) {
      for (std::size_t i = 0; i < values_.size(); ++i) {
        if (met_[i]) f(std::uint32_t(i / ranks_), std::uint32_t(i % ranks_), values_[i]);
      }
      return;
    }
    sparse_.for_each_sorted([&](std::uint64_t key, const T& value) { f(key_high(key), key_low(key), value); });
  }

 private:
  static constexpr std::size_t kDensePairs = std::size_t(1) << 16;
  std::size_t ranks_;
  bool dense_;
  std::vector<T> values_;
  std::vector<bool> met_;
  KeyedValues<T> sparse_;
};

// Counts one event into a per-skill record of outcomes (the EI hit counts, the minions' skills):
// every event but a direct interrupt, kill or down is a hit, and each outcome has its counter.
// Returns the event's class, for what else the caller keeps of a connected hit.
template <class Outcomes>
evtc::HitClass count_outcome(Outcomes& c, const evtc::CombatEvent& e, bool new_encoding) {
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
  return hit;
}

// Adds one hit to a per-skill record; min and max cover the hits counted.
inline void add_skill_hit(report::SkillDamageEntry& s, std::uint64_t amount, const evtc::CombatEvent& e) {
  s.min = s.hits == 0 ? amount : std::min(s.min, amount);
  s.max = std::max(s.max, amount);
  s.total += amount;
  s.hits += 1;
  if (e.result == evtc::kinds::kResultCritical) s.crit_hits += 1;
  if (e.is_flanking != 0) s.flank_hits += 1;
}

// ---- the counting passes that keep state from block to block ----

// Each player's damage (total, dps, per_enemy in ascending key) and damage_taken.
class DamagePass {
 public:
  explicit DamagePass(const AnalysisInput& in)
      : ranks_(rank_enemies(in.actors)), per_enemy_(in.actors.player_keys.size(), ranks_.key.size()) {}
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events, PlayerRecords players);
  // Adds the minions' hits and fills dps and per_enemy. Returns the ids of the skills of those
  // hits, the minions' included: the skills that the players' skill tables list, which the skill
  // map names whether or not the tables are kept.
  std::set<std::uint32_t> finish(const AnalysisInput& in, PlayerRecords players);

 private:
  EnemyRanks ranks_;
  PairTable<std::uint64_t> per_enemy_;
  KeySlots skills_;
};

// Outgoing, taken and per-target skill tables per player.
class SkillDamagePass {
 public:
  explicit SkillDamagePass(const AnalysisInput& in);
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events);
  std::vector<report::SkillDamage> finish() const;

 private:
  // Each hit updates one record: per (pair, skill), or per (player, skill) for minion hits on
  // foes outside the enemy list; the outgoing list is their merge. Queues the hit for its table.
  void credit(std::uint32_t player, std::int32_t dst_enemy, const evtc::CombatEvent& e);

  std::size_t players_;
  EnemyRanks ranks_;
  PairNumbers pairs_;
  KeyedValues<report::SkillDamageEntry> targeted_;   // (pair number, skill)
  KeyedValues<report::SkillDamageEntry> elsewhere_;  // (player, skill): minion hits on non-enemies
  KeyedValues<report::SkillDamageEntry> taken_;      // (player, skill)
  // One block's hits for each table, keyed.
  std::vector<Keyed<evtc::CombatEvent>> targeted_hits_, elsewhere_hits_, taken_hits_;
  std::size_t next_minion_hit_ = 0;  // the first of the minions' hits not met yet
};

// Per player, one record per enemy actor key in ascending order; downs_contribution_damage is
// left 0 here and added from the contribution pass's result.
class PerTargetPass {
 public:
  explicit PerTargetPass(const AnalysisInput& in)
      : ranks_(rank_enemies(in.actors)), records_(in.actors.player_keys.size(), ranks_.key.size()) {}
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events);
  std::vector<std::vector<report::TargetStats>> finish(const AnalysisInput& in) const;

 private:
  EnemyRanks ranks_;
  PairTable<report::TargetStats> records_;
};

// Each player's defenses and breakbar_dealt.
class DefensesPass {
 public:
  void scan(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players);

 private:
  std::optional<AddressIndex> agents_;  // the log's agent addresses, built on the first boon removal
};

}  // namespace tessar::analysis
