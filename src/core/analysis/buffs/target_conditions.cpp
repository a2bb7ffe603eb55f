#include "analysis/buffs/target_conditions.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "analysis/actors/actors.hpp"
#include "analysis/buffs/events.hpp"
#include "util/address_index.hpp"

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

  // Only conditions on enemies matter, and each target agent is simulated on its own (an enemy
  // actor can span several agents, and their stacks never share a capacity): the groups are per
  // enemy agent, ranked by address, and condition. A player source is named by its actor key so
  // that all of one player's agents are one source.
  std::vector<std::uint64_t> agents;
  actors.enemy_alias.for_each([&](std::uint64_t agent, std::uint32_t) { agents.push_back(agent); });
  std::sort(agents.begin(), agents.end());
  AddressIndex agent_rank;
  for (std::size_t r = 0; r < agents.size(); ++r) agent_rank.set(agents[r], std::uint32_t(r));
  const std::span<const std::uint32_t> conditions = ids.ids();
  const std::span<const BuffEvent> all(list.events.data(), list.events.size());
  const GroupedBuffEvents groups = group_buff_events(all, conditions, agent_rank, agents.size(), &actors);

  const CapacityMap& capacities = list.capacities;
  const std::int64_t end_time = std::int64_t(events.back().time);
  std::map<std::pair<std::uint32_t, std::uint32_t>, Changes> changes;  // (enemy index, condition id)
  for (std::size_t a = 0; a < agents.size(); ++a) {
    for (std::size_t k = 0; k < conditions.size(); ++k) {
      const std::span<const BuffEvent> group = groups.of(a, k);
      if (group.empty()) continue;
      const std::uint32_t enemy = *actors.enemy(agents[a]);
      const std::uint32_t condition = conditions[k];
      const CapacityAndKind ck = capacity_and_kind(condition, capacities);
      const AttributedStacks stacks = simulate_attributed(group, ck.capacity, ck.intensity, end_time);
      if (stacks.segments.empty()) continue;
      Changes& c = changes[{enemy, condition}];
      for (const ActiveSegment& s : stacks.segments) {
        add_interval(c.total, s);
        if (const std::uint32_t* p = actors.player(s.source)) add_interval(c.by_player[*p], s);
      }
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
