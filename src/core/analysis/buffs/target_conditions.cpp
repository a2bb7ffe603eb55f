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

// A change made by a player, who is named by the rank of its character name.
struct NamedChange {
  std::uint32_t name;
  Change change;
};

// Sums changes sorted by time into a step series relative to the log start. Several changes at
// one time leave only the count after the last of them, and a count equal to the one before adds
// no point, so the series is the same whatever order simultaneous changes came in (which is why
// the callers' sorts need not be stable).
template <class It, class ChangeOf>
ConditionSeries to_series(It first, It last, ChangeOf change_of, std::uint64_t log_start) {
  ConditionSeries series{{0, 0}};
  std::int32_t stacks = 0;
  for (; first != last; ++first) {
    const Change& c = change_of(*first);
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

// The players' character names in ascending order, and each player's rank among them.
struct PlayerNames {
  std::vector<const std::string*> names;
  std::vector<std::uint32_t> rank_of;  // player index -> name rank
};

PlayerNames player_names(const wvw::FightContext& context) {
  PlayerNames out;
  for (const auto& p : context.players) out.names.push_back(&p.character);
  std::sort(out.names.begin(), out.names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  out.names.erase(std::unique(out.names.begin(), out.names.end(),
                              [](const std::string* a, const std::string* b) { return *a == *b; }),
                  out.names.end());
  for (const auto& p : context.players) {
    const auto it = std::lower_bound(out.names.begin(), out.names.end(), &p.character,
                                     [](const std::string* a, const std::string* b) { return *a < *b; });
    out.rank_of.push_back(std::uint32_t(it - out.names.begin()));
  }
  return out;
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
  const GroupedBuffEvents groups = group_buff_events(list, conditions, agent_rank, agents.size(), &actors);

  const std::int64_t end_time = std::int64_t(events.back().time);
  const std::uint64_t log_start = events.front().time;
  const PlayerNames names = player_names(context);
  std::vector<CapacityAndKind> stacking;
  for (const std::uint32_t id : conditions) stacking.push_back(capacity_and_kind(id, list.capacities));
  // The agents ranked by enemy, in address order within one: each (enemy, condition) gathers the
  // changes of all its agents into lists reused throughout, and is done before the next.
  std::vector<std::uint32_t> by_enemy;  // agent ranks
  std::vector<std::uint32_t> enemy_of;  // per agent rank
  for (std::size_t a = 0; a < agents.size(); ++a) {
    by_enemy.push_back(std::uint32_t(a));
    enemy_of.push_back(*actors.enemy(agents[a]));
  }
  std::stable_sort(by_enemy.begin(), by_enemy.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return enemy_of[x] < enemy_of[y]; });
  std::vector<Change> total_changes;
  std::vector<NamedChange> named_changes;
  const auto plain = [](const Change& c) -> const Change& { return c; };
  const auto named = [](const NamedChange& c) -> const Change& { return c.change; };
  for (auto first = by_enemy.begin(); first != by_enemy.end();) {
    const std::uint32_t enemy = enemy_of[*first];
    const auto last = std::find_if(first, by_enemy.end(), [&](std::uint32_t a) { return enemy_of[a] != enemy; });
    for (std::size_t k = 0; k < conditions.size(); ++k) {
      total_changes.clear();
      named_changes.clear();
      for (auto a = first; a != last; ++a) {
        const std::span<const BuffEvent> group = groups.of(*a, k);
        if (group.empty()) continue;
        const AttributedStacks stacks = simulate_attributed(group, stacking[k].capacity, stacking[k].intensity, end_time);
        for (const ActiveSegment& s : stacks.segments) {
          total_changes.push_back({s.from, +1});
          total_changes.push_back({s.to, -1});
          if (const std::uint32_t* p = actors.player(s.source)) {
            const std::uint32_t name = names.rank_of[*p];
            named_changes.push_back({name, {s.from, +1}});
            named_changes.push_back({name, {s.to, -1}});
          }
        }
      }
      if (total_changes.empty()) continue;
      std::sort(total_changes.begin(), total_changes.end(),
                [](const Change& x, const Change& y) { return x.time < y.time; });
      ConditionSeries total = to_series(total_changes.begin(), total_changes.end(), plain, log_start);
      if (total.size() <= 1) continue;  // never carried a stack
      report::ConditionStates states;
      states.total = std::move(total);
      // Players are told apart by character name; two actors of one name share a series.
      std::sort(named_changes.begin(), named_changes.end(), [](const NamedChange& x, const NamedChange& y) {
        return x.name != y.name ? x.name < y.name : x.change.time < y.change.time;
      });
      for (auto run = named_changes.begin(); run != named_changes.end();) {
        const auto run_end =
            std::find_if(run, named_changes.end(), [&](const NamedChange& x) { return x.name != run->name; });
        ConditionSeries series = to_series(run, run_end, named, log_start);
        if (series.size() > 1) states.by_source.emplace_hint(states.by_source.end(), *names.names[run->name], std::move(series));
        run = run_end;
      }
      result[actors.enemy_keys[enemy]].emplace(conditions[k], std::move(states));
    }
    first = last;
  }
  return result;
}

}  // namespace tessar::analysis
