#include "analysis/buffs/target_conditions.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "analysis/actors/actors.hpp"
#include "analysis/buffs/events.hpp"

namespace tessar::analysis {

namespace {

struct Change {
  std::int64_t time;
  std::int32_t delta;
};

// Stack changes of one (enemy, condition): from every source, and per applying player.
struct Changes {
  std::vector<Change> total;
  std::map<std::uint32_t, std::vector<Change>> by_player;  // player index
};

void add_interval(std::vector<Change>& changes, const ActiveSegment& s) {
  changes.push_back({s.from, +1});
  changes.push_back({s.to, -1});
}

// Sums the changes in time order into a step series relative to the log start. Several changes
// at one time leave only the count after the last of them, and a count equal to the one before
// adds no point, so the series is the same whatever order simultaneous changes came in.
ConditionSeries to_series(std::vector<Change>& changes, std::uint64_t log_start) {
  std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.time < b.time; });
  ConditionSeries series{{0, 0}};
  std::int32_t stacks = 0;
  for (const Change& c : changes) {
    stacks += c.delta;
    const std::int64_t t = c.time > std::int64_t(log_start) ? c.time - std::int64_t(log_start) : 0;
    if (series.back().time == t) {
      series.back().value = stacks;
      if (series.size() >= 2 && series[series.size() - 2].value == stacks) series.pop_back();
    } else if (series.back().value != stacks) {
      series.push_back({t, stacks});
    }
  }
  return series;
}

}  // namespace

const BuffIdSet& condition_ids() {
  static const BuffIdSet ids = [] {
    std::vector<std::uint32_t> v;
    for (const evtc::ConditionRow& c : evtc::kConditions) v.push_back(c.skill_id);
    return BuffIdSet(v);
  }();
  return ids;
}

const evtc::ConditionRow* find_condition(std::uint32_t skill_id) {
  for (const evtc::ConditionRow& c : evtc::kConditions) {
    if (c.skill_id == skill_id) return &c;
  }
  return nullptr;
}

CapacityAndKind capacity_and_kind(std::uint32_t condition_id, const CapacityMap& capacities) {
  const evtc::ConditionRow* info = find_condition(condition_id);
  if (!info) {
    // Callers only ask about ids they took from the catalog; reaching this is a bug, not bad
    // input, and the module boundary reports it as an internal fault instead of ending the process.
    throw std::logic_error("capacity_and_kind is only ever called with a catalogued condition id");
  }
  const auto it = capacities.find(condition_id);
  return {it != capacities.end() ? it->second : info->default_capacity, info->intensity};
}

report::TargetConditions compute_target_conditions(std::span<const evtc::CombatEvent> events, const BuffEventList& list,
                                                   const wvw::FightContext& context) {
  report::TargetConditions result;
  const ActorLookups actors = build_actor_lookups(context);
  if (events.empty() || actors.enemy_keys.empty()) return result;
  const BuffIdSet& ids = condition_ids();

  // Only conditions on enemies matter; a player source is named by its actor key so that all of
  // one player's agents are one source.
  BuffEvents buffs;
  buffs.reserve(list.events.size());  // only the part filled is touched
  for (const BuffEvent& e : list.events) {
    if (!ids.contains(e.buff_id) || !actors.is_enemy(e.target)) continue;
    BuffEvent& b = buffs.emplace_back(e);
    if (const std::uint32_t* p = actors.player(b.source)) b.source = actors.player_keys[*p];
  }
  if (buffs.empty()) return result;
  // Each target agent is simulated on its own (an enemy actor can span several agents, and their
  // stacks never share a capacity); the stable sort keeps log order inside each group.
  std::stable_sort(buffs.begin(), buffs.end(), [](const BuffEvent& a, const BuffEvent& b) {
    return a.target != b.target ? a.target < b.target : a.buff_id < b.buff_id;
  });

  const CapacityMap& capacities = list.capacities;
  const std::int64_t end_time = std::int64_t(events.back().time);
  std::map<std::pair<std::uint32_t, std::uint32_t>, Changes> changes;  // (enemy index, condition id)
  for (std::size_t begin = 0; begin < buffs.size();) {
    std::size_t end = begin + 1;
    while (end < buffs.size() && buffs[end].target == buffs[begin].target &&
           buffs[end].buff_id == buffs[begin].buff_id) {
      ++end;
    }
    const std::span<const BuffEvent> group(buffs.data() + begin, end - begin);
    const std::uint32_t enemy = *actors.enemy(group.front().target);
    const std::uint32_t condition = group.front().buff_id;
    begin = end;

    const CapacityAndKind ck = capacity_and_kind(condition, capacities);
    const AttributedStacks stacks = simulate_attributed(group, ck.capacity, ck.intensity, end_time);
    if (stacks.segments.empty()) continue;
    Changes& c = changes[{enemy, condition}];
    for (const ActiveSegment& s : stacks.segments) {
      add_interval(c.total, s);
      if (const std::uint32_t* p = actors.player(s.source)) add_interval(c.by_player[*p], s);
    }
  }

  const std::uint64_t log_start = events.front().time;
  for (auto& [key, c] : changes) {
    ConditionSeries total = to_series(c.total, log_start);
    if (total.size() <= 1) continue;  // never carried a stack
    report::ConditionStates states;
    states.total = std::move(total);
    // Players are told apart by character name; two actors of one name share a series.
    std::map<std::string, std::vector<Change>> by_name;
    for (auto& [player, list] : c.by_player) {
      auto& named = by_name[context.players[player].character];
      named.insert(named.end(), list.begin(), list.end());
    }
    for (auto& [name, list] : by_name) {
      ConditionSeries series = to_series(list, log_start);
      if (series.size() > 1) states.by_source.emplace(name, std::move(series));
    }
    result[actors.enemy_keys[key.first]].emplace(key.second, std::move(states));
  }
  return result;
}

}  // namespace tessar::analysis
