// What the player and target objects share: the fight-wide values every object reads, and the
// shapes that repeat across keys.
#pragma once
#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ei/number_forms.hpp"
#include "json/value.hpp"
#include "report/ei_supplements.hpp"
#include "report/records.hpp"

namespace tessar::ei {

struct Mapping {
  std::map<std::string, std::uint32_t> team_ids;  // by colour; a later team of one colour wins
  double duration_s = 1.0;                         // for rates, never below one second
  std::size_t series_length = 0;                   // of a one-second series without data
  std::size_t player_count = 0;
  const std::vector<report::Enemy>& targets;       // the EI target list
  const report::EiSupplements& supplements;
  // The replay records when they match the players and the player targets, else null.
  const report::EiReplayData* replay = nullptr;

  // The team id of a colour: the fight's own, else the usual id of that colour, else 0.
  std::uint32_t team_id(const std::string& colour) const;
};

json::Value player_object(report::PlayerOut& player, std::size_t position, const Mapping& m);
// `replay_record` is the target's replay record, or null.
json::Value target_object(const report::Enemy& target, const report::ReplayRecord* replay_record, const Mapping& m);

// "b740", "s1234", "d-58": an id behind its one-letter kind, as the document's maps key them.
inline std::string id_key(char kind, std::int64_t id) {
  std::string key(1, kind);
  key += std::to_string(id);
  return key;
}

// {"s1234": element(value), ...} of a map keyed by id.
template <class Map, class F>
json::Object id_map(char kind, const Map& map, F&& element) {
  json::Object o;
  for (const auto& [id, value] : map) o.set(id_key(kind, id), element(value));
  return o;
}

// The EI layout has one entry per fight phase; we have one phase, the whole fight.
inline json::Value one_phase(json::Value v) {
  json::Array a;
  a.push_back(std::move(v));
  return a;
}

// One element per item of `items`, in their order.
template <class List, class F>
json::Array array_of(const List& items, F&& element) {
  json::Array a;
  a.reserve(items.size());
  for (const auto& item : items) a.push_back(element(item));
  return a;
}

// One element per target, in target order.
template <class F>
json::Array per_target(const Mapping& m, F&& element) {
  return array_of(m.targets, std::forward<F>(element));
}

// The entry for `enemy_id` in a list kept in ascending enemy_id, or null.
template <class T>
const T* find_enemy(const std::vector<T>& items, std::uint64_t enemy_id) {
  auto it = std::lower_bound(items.begin(), items.end(), enemy_id,
                             [](const T& item, std::uint64_t id) { return item.enemy_id < id; });
  return it != items.end() && it->enemy_id == enemy_id ? &*it : nullptr;
}

// One element per target, in target order, made from the target's entry in `items` (kept in
// ascending enemy_id), or from null when the target has none.
template <class T, class F>
json::Array per_target_entry(const Mapping& m, const std::vector<T>& items, F&& element) {
  return per_target(m, [&](const report::Enemy& t) { return element(find_enemy(items, t.id)); });
}

// The entry for `key` in an optional map, or null when the map or the entry is absent.
template <class K, class V>
const V* find_key(const std::optional<std::map<K, V>>& map, const K& key) {
  if (!map) return nullptr;
  const auto it = map->find(key);
  return it != map->end() ? &it->second : nullptr;
}

inline json::Value zeros(std::size_t n) { return json::UIntRuns{{{0, n}}}; }

// The movement of a replay record, its disconnected spans and the actor's icon.
void add_replay_track(json::Object& o, const report::ReplayRecord& r, std::string_view profession,
                      std::string_view elite_spec);

// [[a, b], ...] stored packed, one row per item: `row` gives an item's two numbers in their forms.
template <class List, class F>
json::Value pair_rows(const List& items, F&& row) {
  json::NumberRows rows{2, {}};
  rows.items.reserve(2 * items.size());
  for (const auto& item : items) {
    const auto [a, b] = row(item);
    rows.items.push_back(json::number_of(a));
    rows.items.push_back(json::number_of(b));
  }
  return rows;
}

// [[start, end], ...] of a span list: counts, or signed integers for spans that may be negative.
template <class T>
json::Value span_pairs(const std::vector<std::pair<T, T>>& spans) {
  return pair_rows(spans, [](const std::pair<T, T>& s) {
    if constexpr (std::is_signed_v<T>) {
      return std::pair{signed_int(s.first), signed_int(s.second)};
    } else {
      return std::pair{count(s.first), count(s.second)};
    }
  });
}

// [[time, value], ...] of a step series.
json::Value step_pairs(const report::StepSeries& series);

}  // namespace tessar::ei
