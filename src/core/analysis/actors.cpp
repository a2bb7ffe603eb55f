#include "analysis/actors.hpp"

#include "analysis/input.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// The player index of the agent that held `instance_id` at `time`, if that agent is a player.
std::optional<std::uint32_t> player_behind(std::uint16_t instance_id, std::uint64_t time, const ActorLookups& actors,
                                           const InstanceHistory& history) {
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

TeamContext build_team_context(std::span<const evtc::CombatEvent> events) {
  TeamContext t;
  for (const auto& e : events) {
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

std::vector<EventSides> resolve_event_sides(std::span<const evtc::CombatEvent> events, const ActorLookups& actors) {
  std::vector<EventSides> sides(events.size());
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (auto p = actors.player(events[i].src_agent)) sides[i].src_player = std::int32_t(*p);
    if (auto p = actors.player(events[i].dst_agent)) sides[i].dst_player = std::int32_t(*p);
    if (auto p = actors.enemy(events[i].src_agent)) sides[i].src_enemy = std::int32_t(*p);
    if (auto p = actors.enemy(events[i].dst_agent)) sides[i].dst_enemy = std::int32_t(*p);
  }
  return sides;
}

// Downs, kills and interrupts go to whoever owns the source, whatever its team or iff says: a
// pet's killing blow is its master's.
std::optional<std::uint32_t> attacker_of(const evtc::CombatEvent& e, const EventSides& sides,
                                         const ActorLookups& actors, const InstanceHistory& history) {
  if (sides.src_player != kNoActor) return std::uint32_t(sides.src_player);
  return player_behind(e.src_master_instance_id, e.time, actors, history);
}

// Damage is credited more cautiously than downs: a hit on a friend (iff 0) is never the squad's,
// and the minion must stand on the recording player's team (or, when that team is unknown, on no
// team at all), so that a reused master instance id cannot pull another side's summon onto ours.
std::optional<std::uint32_t> minion_master_of(const evtc::CombatEvent& e, const EventSides& sides,
                                              const ActorLookups& actors, const TeamContext& team,
                                              const InstanceHistory& history) {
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
                                           const InstanceHistory& history) {
  std::vector<MinionHit> hits;
  if (actors.player_keys.empty()) return hits;  // nobody to credit
  for (std::size_t i = 0; i < events.size(); ++i) {
    const evtc::CombatEvent& e = events[i];
    // Cheap field tests first; the master look-up is a binary search.
    if (e.iff == 0) continue;
    const std::uint64_t amount = counted_damage(e);
    if (amount == 0) continue;
    const auto master = minion_master_of(e, sides[i], actors, team, history);
    if (!master) continue;
    hits.push_back(MinionHit{e.time, *master, e.dst_agent, sides[i].dst_enemy, amount, e.skill_id});
  }
  return hits;
}

}  // namespace tessar::analysis
