/*
 * Follows each missile through the log's create, launch and remove state changes and tallies it
 * per player and for the squad. A create opens a new record that the later launches and removals
 * of its id update. A second loop then counts each record once: under its owner's player index
 * when the owner is a player, and as incoming when it was aimed at a player from outside.
 */
#include "analysis/missiles/missiles.hpp"

#include <unordered_map>
#include <vector>

#include "analysis/actors/actors.hpp"

namespace tessar::analysis {

namespace {

// A missile with no removal stays pending: it counts as fired, but neither as hit nor as denied.
enum class MissileState : std::uint8_t { denied = 0, hit = 1, pending = 2 };

struct Missile {
  std::uint64_t owner;
  MissileState state = MissileState::pending;
  bool incoming = false;           // launched at a player by an owner that is none
  bool reflected_at_self = false;  // relaunched at its own owner
};

}  // namespace

report::Missiles compute_missiles(const evtc::ParsedLog& log, const wvw::FightContext& context) {
  const ActorLookups actors = build_actor_lookups(context);
  const AddressIndex& player_of = actors.player_alias;

  // The game reuses missile ids: launches and removals belong to the latest missile of their id.
  std::vector<Missile> missiles;
  std::unordered_map<std::uint32_t, std::size_t> latest;
  for (std::uint32_t pos : log.state_changes.of_any({evtc::kinds::kMissileCreate, evtc::kinds::kMissileLaunch,
                                                      evtc::kinds::kMissileRemove})) {
    const evtc::CombatEvent& e = log.events[pos];
    if (e.is_statechange == evtc::kinds::kMissileCreate) {
      // A reused id points to the new record from here on, so older records keep what they had.
      latest[e.pad] = missiles.size();
      missiles.push_back(Missile{e.src_agent});
      continue;
    }
    const auto found = latest.find(e.pad);
    if (found == latest.end()) continue;
    Missile& m = missiles[found->second];
    if (e.is_statechange == evtc::kinds::kMissileLaunch) {
      // A launch with a zero destination changes nothing.
      if (e.dst_agent == 0) continue;
      if (player_of.contains(e.dst_agent) && !player_of.contains(m.owner)) m.incoming = true;
      if (e.dst_agent == m.owner && e.is_flanking == 0) m.reflected_at_self = true;
    } else {
      m.state = e.is_flanking != 0 ? MissileState::hit : MissileState::denied;  // the last removal wins
    }
  }

  report::Missiles out;
  out.players.reserve(context.players.size());
  // One zeroed entry per player actor, in the context's order, so the index that player_alias
  // gives below selects it.
  for (const wvw::PlayerActor& p : context.players) out.players.push_back({p.agent_addr, p.account, 0, 0, 0, 0});
  for (const Missile& m : missiles) {
    const bool hit = m.state == MissileState::hit;
    const bool denied = m.state == MissileState::denied;
    // An owner that is no player adds nothing to fired, hit or denied, but its missile can still
    // count as incoming.
    if (const std::uint32_t* i = player_of.find(m.owner)) {
      report::MissilePlayer& p = out.players[*i];
      ++p.fired;
      p.hit += hit;
      p.denied += denied;
      p.reflected_at_self += m.reflected_at_self;
      ++out.squad.fired;
      out.squad.hit += hit;
      out.squad.denied += denied;
    }
    if (m.incoming) {
      ++out.squad.incoming_fired;
      out.squad.incoming_denied += denied;
    }
  }
  return out;
}

}  // namespace tessar::analysis
