#include "analysis/actors/actors.hpp"

#include "analysis/input.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// The player index of the agent that held `instance_id` at `time`, if that agent is a player.
std::optional<std::uint32_t> player_behind(std::uint16_t instance_id, std::uint64_t time, const ActorLookups& actors,
                                           const evtc::InstanceHistory& history) {
  if (instance_id == 0) return std::nullopt;
  const auto agent = history.resolve(instance_id, time);
  if (!agent) return std::nullopt;
  if (const std::uint32_t* p = actors.player(*agent)) return *p;
  return std::nullopt;
}

}  // namespace

// Within one list a later actor that claims an address takes it over (set() replaces).
ActorLookups build_actor_lookups(const wvw::FightContext& context) {
  ActorLookups a;
  a.player_keys.reserve(context.players.size());
  a.enemy_keys.reserve(context.others.size());
  for (std::uint32_t i = 0; i < context.players.size(); ++i) {
    a.player_keys.push_back(context.players[i].agent_addr);
    for (auto addr : context.players[i].addresses) a.player_alias.set(addr, i);
  }
  for (std::uint32_t i = 0; i < context.others.size(); ++i) {
    a.enemy_keys.push_back(context.others[i].id);
    for (auto addr : context.others[i].addresses) a.enemy_alias.set(addr, i);
  }
  return a;
}

TeamContext build_team_context(std::span<const evtc::CombatEvent> events, const evtc::StateChangeIndex& state_changes) {
  TeamContext t;
  for (std::uint32_t pos : state_changes.of_any({kPointOfView, kTeamChange})) {
    const evtc::CombatEvent& e = events[pos];
    if (e.is_statechange == kPointOfView) {
      t.point_of_view = e.src_agent;
    } else if (e.is_statechange == kTeamChange) {
      t.team_of.set(e.src_agent, static_cast<std::uint32_t>(e.value));
    }
  }
  if (t.point_of_view) {
    if (const std::uint32_t* team = t.team_of.find(*t.point_of_view)) t.reference_team = *team;
  }
  return t;
}

// Both alias maps are folded into one table of (player, enemy) pairs so that each agent costs one
// probe instead of two, and an agent that repeats from the previous event (a burst of hits, a run
// of buff ticks) costs none.
LargeArray<EventSides> resolve_event_sides(std::span<const evtc::CombatEvent> events, const ActorLookups& actors) {
  struct Pair {
    std::int32_t player = kNoActor;
    std::int32_t enemy = kNoActor;
  };
  std::vector<Pair> pairs;
  AddressIndex pair_of;
  auto pair_for = [&](std::uint64_t addr) -> Pair& {
    if (const std::uint32_t* k = pair_of.find(addr)) return pairs[*k];
    pair_of.set(addr, std::uint32_t(pairs.size()));
    return pairs.emplace_back();
  };
  actors.player_alias.for_each([&](std::uint64_t addr, std::uint32_t i) { pair_for(addr).player = std::int32_t(i); });
  actors.enemy_alias.for_each([&](std::uint64_t addr, std::uint32_t i) { pair_for(addr).enemy = std::int32_t(i); });

  const Pair none;
  auto lookup = [&](std::uint64_t addr) {
    const std::uint32_t* k = pair_of.find(addr);
    return k ? pairs[*k] : none;
  };
  LargeArray<EventSides> sides(events.size());
  std::uint64_t last_src = 0, last_dst = 0;
  Pair src = lookup(0), dst = src;
  for (std::size_t i = 0; i < events.size(); ++i) {
    const evtc::CombatEvent& e = events[i];
    if (e.src_agent != last_src) {
      last_src = e.src_agent;
      src = lookup(last_src);
    }
    if (e.dst_agent != last_dst) {
      last_dst = e.dst_agent;
      dst = lookup(last_dst);
    }
    sides[i] = EventSides{src.player, dst.player, src.enemy, dst.enemy};
  }
  return sides;
}

// Downs, kills and interrupts go to whoever owns the source, whatever its team or iff says: a
// pet's killing blow is its master's.
std::optional<std::uint32_t> attacker_of(const evtc::CombatEvent& e, const EventSides& sides,
                                         const ActorLookups& actors, const evtc::InstanceHistory& history) {
  if (sides.src_player != kNoActor) return std::uint32_t(sides.src_player);
  return player_behind(e.src_master_instance_id, e.time, actors, history);
}

// Damage is credited more cautiously than downs: a hit on a friend (iff 0) is never the squad's,
// and the minion must stand on the recording player's team (or, when that team is unknown, on no
// team at all), so that a reused master instance id cannot pull another side's summon onto ours.
std::optional<std::uint32_t> minion_master_of(const evtc::CombatEvent& e, const EventSides& sides,
                                              const ActorLookups& actors, const TeamContext& team,
                                              const evtc::InstanceHistory& history) {
  if (e.iff == 0 || sides.src_player != kNoActor) return std::nullopt;
  const std::uint32_t* minion_team = team.team_of.find(e.src_agent);
  if (team.reference_team) {
    if (!minion_team || *minion_team != *team.reference_team) return std::nullopt;
  } else if (minion_team) {
    return std::nullopt;
  }
  return player_behind(e.src_master_instance_id, e.time, actors, history);
}

std::vector<MinionHit> collect_minion_hits(std::span<const evtc::CombatEvent> events, std::span<const EventSides> sides,
                                           const ActorLookups& actors, const TeamContext& team,
                                           const evtc::InstanceHistory& history) {
  std::vector<MinionHit> hits;
  if (actors.player_keys.empty()) return hits;  // nobody to credit
  for (std::size_t i = 0; i < events.size(); ++i) {
    const evtc::CombatEvent& e = events[i];
    // Cheap field tests first, as one test: the kinds of events come in no order, and a branch
    // per field would be a wrong guess per event. The master look-up is a binary search.
    const std::uint64_t amount = evtc::damage_amount(e);
    if (!((e.iff != 0) & evtc::is_counted_kind(e) & (amount != 0) & (sides[i].src_player == kNoActor))) continue;
    const auto master = minion_master_of(e, sides[i], actors, team, history);
    if (!master) continue;
    hits.push_back(MinionHit{e.time, *master, e.dst_agent, sides[i].dst_enemy, amount, e.skill_id, std::uint32_t(i)});
  }
  return hits;
}

}  // namespace tessar::analysis
