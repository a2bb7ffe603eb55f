#include "analysis/series/timeseries.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <numeric>
#include <utility>

#include "util/address_index.hpp"

namespace tessar::analysis {

std::size_t series_length(std::uint64_t duration_ms) {
  return std::size_t(duration_ms / 1000 + (duration_ms % 1000 != 0) + 1);
}

std::size_t series_bucket(std::uint64_t time, std::uint64_t log_start, std::size_t n) {
  if (time <= log_start) return 0;
  const std::uint64_t b = (time - log_start + 999) / 1000;
  return b < n ? std::size_t(b) : n;
}

namespace {

// Extends a run series by `count` elements of `value`.
void append_run(report::RunSeries& s, std::uint64_t value, std::size_t count) {
  if (count == 0) return;
  if (!s.runs.empty() && s.runs.back().value == value) {
    s.runs.back().count += count;
  } else {
    s.runs.push_back({value, count});
  }
}

void running_sums(std::vector<std::uint64_t>& s) {
  std::uint64_t sum = 0;
  for (auto& v : s) v = (sum += v);
}

// One hit on one (player, target) series, kept until the scan is over.
struct TargetHit {
  std::uint32_t slot;
  std::uint32_t bucket : 31;
  std::uint32_t power : 1;
  std::uint64_t amount;
};

// Numbers the (player, target) pairs that receive damage. Per-target series are a full second
// grid each and there can be thousands of pairs, so the scan only records hits; the grids are
// filled pair by pair afterwards, each written once in sequence instead of at random.
class TargetSlots {
 public:
  explicit TargetSlots(const ActorLookups& actors)
      : actors_(actors), enemies_(actors.enemy_keys.size()) {
    const std::size_t cells = actors.player_keys.size() * enemies_;
    if (cells <= kDenseLimit) dense_.assign(cells, kNone);
  }

  std::uint32_t enemy(std::uint32_t player, std::uint32_t enemy) {
    if (!dense_.empty()) {
      std::uint32_t& s = dense_[std::size_t(player) * enemies_ + enemy];
      if (s == kNone) s = add(player, actors_.enemy_keys[enemy]);
      return s;
    }
    const std::uint64_t k = (std::uint64_t(player) << 32) | enemy;
    if (const std::uint32_t* s = sparse_.find(k)) return *s;
    const std::uint32_t s = add(player, actors_.enemy_keys[enemy]);
    sparse_.set(k, s);
    return s;
  }

  // A minion's target that is no enemy keeps its own address as key; such hits are rare.
  std::uint32_t other(std::uint32_t player, std::uint64_t addr) {
    auto [it, fresh] = others_.try_emplace({player, addr}, 0);
    if (fresh) it->second = add(player, addr);
    return it->second;
  }

  std::vector<std::pair<std::uint32_t, std::uint64_t>> owners;  // per slot: player, target key

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t(0);
  static constexpr std::size_t kDenseLimit = std::size_t(1) << 22;

  std::uint32_t add(std::uint32_t player, std::uint64_t key) {
    owners.emplace_back(player, key);
    return std::uint32_t(owners.size() - 1);
  }

  const ActorLookups& actors_;
  std::size_t enemies_;
  std::vector<std::uint32_t> dense_;
  AddressIndex sparse_;
  std::map<std::pair<std::uint32_t, std::uint64_t>, std::uint32_t> others_;
};

}  // namespace

struct PlayerSeriesPass::State {
  explicit State(const AnalysisInput& in)
      : n(series_length(in.duration_ms)), per_second(in.actors.player_keys.size()), slots(in.actors) {
    for (auto& ps : per_second) {
      ps.damage.assign(n, 0);
      ps.damage_taken.assign(n, 0);
      ps.power_damage_taken.assign(n, 0);
    }
  }

  std::size_t n;
  std::vector<report::PerSecond> per_second;
  TargetSlots slots;
  std::vector<TargetHit> hits;
};

PlayerSeriesPass::PlayerSeriesPass(const AnalysisInput& in) : state_(std::make_unique<State>(in)) {}
PlayerSeriesPass::~PlayerSeriesPass() = default;

void PlayerSeriesPass::scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events) {
  const std::size_t n = state_->n;
  auto& per_second = state_->per_second;
  for (const std::uint32_t i : damage_events) {
    // The sides first: most events concern no player, and the sides are a quarter of the bytes.
    const EventSides& s = in.sides[i];
    const bool dealt = s.src_player != kNoActor && s.dst_enemy != kNoActor;
    if (!dealt && s.dst_player == kNoActor) continue;
    const evtc::CombatEvent& e = in.events[i];
    const std::uint64_t amount = evtc::counted_damage(e);
    if (amount == 0) continue;
    const std::size_t b = series_bucket(e.time, in.log_start, n);
    if (b == n) continue;
    const bool power = !evtc::is_condition_skill(e.skill_id);
    if (dealt) {
      per_second[s.src_player].damage[b] += amount;
      state_->hits.push_back({state_->slots.enemy(std::uint32_t(s.src_player), std::uint32_t(s.dst_enemy)),
                              std::uint32_t(b), power, amount});
    }
    // Whoever dealt it, allies and the player itself included.
    if (s.dst_player != kNoActor) {
      per_second[s.dst_player].damage_taken[b] += amount;
      if (power) per_second[s.dst_player].power_damage_taken[b] += amount;
    }
  }
}

void PlayerSeriesPass::finish(const AnalysisInput& in, PlayerRecords players) {
  const std::size_t n = state_->n;
  auto& per_second = state_->per_second;
  TargetSlots& slots = state_->slots;
  std::vector<TargetHit>& hits = state_->hits;

  // Minion hits add to their master's damage only; what a minion takes is not the player's.
  for (const MinionHit& h : in.minion_hits) {
    const std::size_t b = series_bucket(h.time, in.log_start, n);
    if (b == n) continue;
    per_second[h.master].damage[b] += h.amount;
    const std::uint32_t slot = h.target_enemy != kNoActor ? slots.enemy(h.master, std::uint32_t(h.target_enemy))
                                                          : slots.other(h.master, h.target);
    hits.push_back({slot, std::uint32_t(b), !evtc::is_condition_skill(h.skill_id), h.amount});
  }

  for (auto& ps : per_second) {
    running_sums(ps.damage);
    running_sums(ps.damage_taken);
    running_sums(ps.power_damage_taken);
  }

  // Group the recorded hits by slot (a counting sort), then fill each pair's grids in turn.
  const std::size_t slot_count = slots.owners.size();
  std::vector<std::uint32_t> first(slot_count + 1, 0);
  for (const TargetHit& h : hits) ++first[h.slot + 1];
  std::partial_sum(first.begin(), first.end(), first.begin());
  std::vector<TargetHit> by_slot(hits.size());
  {
    std::vector<std::uint32_t> next(first.begin(), first.end() - 1);
    for (const TargetHit& h : hits) by_slot[next[h.slot]++] = h;
    hits = {};
  }

  // Each player's targets come out in ascending key order.
  std::vector<std::uint32_t> order(slot_count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return slots.owners[a] < slots.owners[b]; });
  // Each pair's series is built straight as runs from its hits, sorted by bucket: the cost
  // follows the hits, not the length of the fight.
  for (std::uint32_t slot : order) {
    const auto [player, key] = slots.owners[slot];
    const auto begin = by_slot.begin() + first[slot];
    const auto end = by_slot.begin() + first[slot + 1];
    // Only the sums per bucket are read, so the order within a bucket does not matter; hits come
    // in log order, mostly sorted already (minion hits follow the player's own).
    const auto by_bucket = [](const TargetHit& a, const TargetHit& b) { return a.bucket < b.bucket; };
    if (!std::is_sorted(begin, end, by_bucket)) std::sort(begin, end, by_bucket);
    report::TargetSeries t{key, {}, {}};
    std::uint64_t damage = 0, power_damage = 0;
    std::size_t next = 0;  // the first bucket not yet written
    for (auto h = begin; h != end;) {
      const std::size_t bucket = h->bucket;
      append_run(t.damage, damage, bucket - next);
      append_run(t.power_damage, power_damage, bucket - next);
      for (; h != end && h->bucket == bucket; ++h) {
        damage += h->amount;
        if (h->power) power_damage += h->amount;
      }
      append_run(t.damage, damage, 1);
      append_run(t.power_damage, power_damage, 1);
      next = bucket + 1;
    }
    append_run(t.damage, damage, n - next);
    append_run(t.power_damage, power_damage, n - next);
    players[player].dps_targets.push_back({key, damage, double(damage) / in.duration_s});
    per_second[player].per_target.push_back(std::move(t));
  }
  for (std::size_t p = 0; p < players.size(); ++p) players[p].per_second = std::move(per_second[p]);
}

}  // namespace tessar::analysis
