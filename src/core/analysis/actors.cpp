// STUB: the actors/driver helper replaces this file.
#include "analysis/actors.hpp"

namespace tessar::analysis {

ActorLookups build_actor_lookups(const wvw::FightContext& context) {
  ActorLookups a;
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

TeamContext build_team_context(std::span<const evtc::CombatEvent>) { return {}; }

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

std::optional<std::uint32_t> attacker_of(const evtc::CombatEvent&, const EventSides& sides, const ActorLookups&,
                                         const InstanceHistory&) {
  if (sides.src_player != kNoActor) return std::uint32_t(sides.src_player);
  return std::nullopt;
}

std::optional<std::uint32_t> minion_master_of(const evtc::CombatEvent&, const EventSides&, const ActorLookups&,
                                              const TeamContext&, const InstanceHistory&) {
  return std::nullopt;
}

std::vector<MinionHit> collect_minion_hits(std::span<const evtc::CombatEvent>, std::span<const EventSides>,
                                           const ActorLookups&, const TeamContext&, const InstanceHistory&) {
  return {};
}

}  // namespace tessar::analysis
