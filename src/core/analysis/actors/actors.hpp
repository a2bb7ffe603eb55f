// Who is who in an event: the squad's players, the enemies, teams, and the rules that credit a
// minion's or a pet's actions to the player who owns it.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "util/address_index.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/event.hpp"
#include "evtc/state_change_index.hpp"
#include "util/bytes.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// Players and enemies are numbered densely in the order of the fight context's two lists
// (players, then others); every per-actor result is an array indexed by those numbers.
struct ActorLookups {
  std::vector<std::uint64_t> player_keys;  // player index -> actor key
  std::vector<std::uint64_t> enemy_keys;   // enemy index -> actor key
  AddressIndex player_alias;               // every address of a player actor -> its index
  AddressIndex enemy_alias;                // every address of a non-player actor -> its index

  const std::uint32_t* player(std::uint64_t addr) const { return player_alias.find(addr); }
  const std::uint32_t* enemy(std::uint64_t addr) const { return enemy_alias.find(addr); }
  bool is_player(std::uint64_t addr) const { return player_alias.contains(addr); }
  bool is_enemy(std::uint64_t addr) const { return enemy_alias.contains(addr); }
};

ActorLookups build_actor_lookups(const wvw::FightContext& context);

struct TeamContext {
  AddressIndex team_of;  // agent -> team id, the last team change wins
  std::optional<std::uint64_t> point_of_view;
  std::optional<std::uint32_t> reference_team;
};

TeamContext build_team_context(std::span<const evtc::CombatEvent> events, const evtc::StateChangeIndex& state_changes);

// The two agents of an event resolved once per log, so passes index arrays instead of hashing.
inline constexpr std::int32_t kNoActor = -1;
struct EventSides {
  std::int32_t src_player = kNoActor;
  std::int32_t dst_player = kNoActor;
  std::int32_t src_enemy = kNoActor;
  std::int32_t dst_enemy = kNoActor;
};

LargeArray<EventSides> resolve_event_sides(std::span<const evtc::CombatEvent> events, const ActorLookups& actors);

// The attacker rule: the source when it is a player, else the player its master instance id
// names at the event's time. Returns the player index.
std::optional<std::uint32_t> attacker_of(const evtc::CombatEvent& e, const EventSides& sides,
                                         const ActorLookups& actors, const evtc::InstanceHistory& history);

// The minion rule: the player index credited with a non-player source's event.
std::optional<std::uint32_t> minion_master_of(const evtc::CombatEvent& e, const EventSides& sides,
                                              const ActorLookups& actors, const TeamContext& team,
                                              const evtc::InstanceHistory& history);

// A damage event credited to a player through the minion rule.
struct MinionHit {
  std::uint64_t time;
  std::uint32_t master;       // player index
  std::uint64_t target;       // destination agent address
  std::int32_t target_enemy;  // enemy index of the destination, or kNoActor
  std::uint64_t amount;
  std::uint32_t skill_id;
  std::uint32_t event;  // position in the event table
};

// Every damage event (result neither 10 nor 12, positive amount) that the minion rule credits to
// a player, in event order. The damage, timeline and series passes share this list.
std::vector<MinionHit> collect_minion_hits(std::span<const evtc::CombatEvent> events, std::span<const EventSides> sides,
                                           const ActorLookups& actors, const TeamContext& team,
                                           const evtc::InstanceHistory& history);

}  // namespace tessar::analysis
