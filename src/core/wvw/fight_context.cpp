#include "wvw/fight_context.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "util/address_index.hpp"
#include "wvw/guid_text.hpp"
#include "wvw/maps.hpp"
#include "wvw/markers.hpp"
#include "wvw/tick_rate.hpp"

namespace tessar::wvw {

using namespace evtc::kinds;

namespace {

constexpr std::uint32_t kTeamContent = 4;
constexpr std::uint8_t kIffFoe = 1;

// What the one scan over the events collects before any actor is placed.
struct EventFacts {
  std::optional<std::uint64_t> recording_agent;
  std::map<std::uint64_t, std::uint32_t> team_of;  // last team change per agent
  std::optional<std::uint32_t> map_id;
  std::optional<TeamTriple> triple;
  std::optional<std::uint32_t> start_unix;
  std::vector<TickSample> ticks;
};

EventFacts scan_events(const evtc::ParsedLog& log, MarkerState& markers) {
  EventFacts f;
  // In event order across the kinds: guild and marker events feed one marker state.
  for (std::uint32_t pos : log.state_changes.of_any(
           {kLogStart, kPointOfView, kTeamChange, kMapId, kWvwTeams, kTickRate, kGuild, kMarker})) {
    const evtc::CombatEvent& e = log.events[pos];
    switch (e.is_statechange) {
      case kLogStart:
        if (!f.start_unix) f.start_unix = static_cast<std::uint32_t>(e.value);
        break;
      case kPointOfView:
        f.recording_agent = e.src_agent;
        break;
      case kTeamChange:
        f.team_of.insert_or_assign(e.src_agent, static_cast<std::uint32_t>(e.value));
        break;
      case kMapId:
        if (!f.map_id) f.map_id = static_cast<std::uint32_t>(e.src_agent);
        break;
      case kWvwTeams:
        if (!f.triple) {
          f.triple = TeamTriple{static_cast<std::uint32_t>(e.dst_agent >> 32), static_cast<std::uint32_t>(e.value),
                                static_cast<std::uint32_t>(e.buff_damage)};
        }
        break;
      case kTickRate:
        f.ticks.push_back({e.time, e.src_agent});
        break;
      case kGuild:
        scan_guild_event(markers, e);
        break;
      case kMarker:
        scan_marker_event(markers, e);
        break;
      default:
        break;
    }
  }
  return f;
}

template <class Map, class Key>
auto find_opt(const Map& m, const Key& k) -> std::optional<typename Map::mapped_type> {
  auto it = m.find(k);
  if (it == m.end()) return std::nullopt;
  return it->second;
}

// Enemy players show up under several agents (one per character swap or map change); the agents
// of one player share the instance id they were first seen under, or else the account.
std::vector<OtherActor> group_enemy_players(const std::vector<PlayerActor>& candidates,
                                            const evtc::InstanceHistory& history) {
  std::vector<OtherActor> groups;
  std::map<std::uint16_t, std::size_t> by_instance;
  std::map<std::string, std::size_t> by_account;
  for (const auto& p : candidates) {
    std::size_t* slot = nullptr;
    std::size_t fresh = groups.size();
    if (auto seen = history.first_seen(p.agent_addr)) {
      slot = &by_instance.try_emplace(seen->instance_id, fresh).first->second;
    } else if (!p.account.empty()) {
      slot = &by_account.try_emplace(p.account, fresh).first->second;
    }
    if (slot && *slot != fresh) {
      auto& g = groups[*slot].addresses;
      g.insert(g.end(), p.addresses.begin(), p.addresses.end());
      continue;
    }
    OtherActor o;
    o.name = p.character;
    o.addresses = p.addresses;
    o.profession = p.profession;
    o.elite_spec = p.elite_spec;
    o.id = p.agent_addr;
    o.is_player = true;
    groups.push_back(std::move(o));
  }
  return groups;
}

// Non-player agents hit by the squad: the dst of every non-state-change foe event from a squad agent.
std::vector<bool> engaged_by_squad(std::span<const evtc::CombatEvent> events, const std::vector<PlayerActor>& players,
                                   const std::vector<std::uint64_t>& ids) {
  std::vector<bool> engaged(ids.size(), false);
  if (players.empty() || ids.empty()) return engaged;
  AddressIndex squad;
  for (const auto& p : players) {
    for (std::uint64_t addr : p.addresses) squad.set(addr, 0);
  }
  AddressIndex position;  // id -> its first position in `ids`
  for (std::size_t i = ids.size(); i-- > 0;) position.set(ids[i], std::uint32_t(i));
  // The few ids asked about are looked up first: most foe events hit someone else, and one
  // look-up then turns them away.
  for (const auto& e : events) {
    if (e.is_statechange != 0 || e.iff != kIffFoe) continue;
    const std::uint32_t* at = position.find(e.dst_agent);
    if (at && !engaged[*at] && squad.contains(e.src_agent)) engaged[*at] = true;
  }
  return engaged;
}

std::vector<PlayerActor> merge_players(std::vector<PlayerActor> players) {
  std::vector<PlayerActor> merged;
  std::map<std::string, std::size_t> by_key;
  for (auto& p : players) {
    const std::string& key = p.account.empty() ? p.character : p.account;
    auto [it, inserted] = by_key.try_emplace(key, merged.size());
    if (inserted) {
      merged.push_back(std::move(p));
      continue;
    }
    auto& kept = merged[it->second];
    kept.in_squad = kept.in_squad || p.in_squad;
    kept.commander = kept.commander || p.commander;
    kept.addresses.insert(kept.addresses.end(), p.addresses.begin(), p.addresses.end());
  }
  return merged;
}

}  // namespace

std::uint64_t fight_duration_ms(std::span<const evtc::CombatEvent> events) {
  if (events.empty() || events.back().time < events.front().time) return 0;
  return events.back().time - events.front().time;
}

FightContext build_fight_context(const evtc::ParsedLog& log, const evtc::InstanceHistory& history) {
  FightContext c;
  c.build = log.build;
  c.revision = log.revision;
  c.encounter_id = log.species_id;
  c.duration_ms = fight_duration_ms(log.events);

  // Actor skeleton, in agent-table order.
  std::vector<PlayerActor> player_agents;
  for (const auto& agent : log.agents) {
    auto name = evtc::split_agent_name(agent.name);
    if (agent.is_player()) {
      PlayerActor p;
      p.account = std::move(name.account);
      p.character = std::move(name.character);
      p.profession = evtc::profession_name(agent.profession);
      p.elite_spec = evtc::elite_spec_name(agent.is_elite);
      p.addresses = {agent.addr};
      p.agent_addr = agent.addr;
      p.subgroup = name.subgroup.value_or(0);
      // Players of the recorder's squad carry their subgroup; allies outside it carry none.
      p.in_squad = p.subgroup != 0;
      player_agents.push_back(std::move(p));
    } else {
      OtherActor o;
      o.name = std::move(name.character);
      o.addresses = {agent.addr};
      o.id = agent.addr;
      c.others.push_back(std::move(o));
    }
  }

  MarkerState markers = start_marker_scan(log.guid_entries);
  EventFacts facts = scan_events(log, markers);
  c.markers = std::move(markers.entries);
  c.start_unix = facts.start_unix;

  if (facts.map_id) {
    if (const auto* m = find_wvw_map(*facts.map_id)) c.map = std::string(m->name);
  }

  // Later GUID events for a team replace earlier ones.
  std::map<std::uint32_t, std::string> team_guids;
  for (const auto& g : log.guid_entries) {
    if (g.kind == kTeamContent) team_guids.insert_or_assign(g.content_id, content_guid_text(g.guid));
  }
  std::set<std::uint32_t> team_ids;
  for (const auto& [agent, id] : facts.team_of) team_ids.insert(id);
  for (auto id : team_ids) c.teams.push_back(report::Team{team_color(id, facts.triple), id, find_opt(team_guids, id)});

  // The recording player's team is the squad side; without one, every player is an enemy.
  std::optional<std::uint32_t> reference_team;
  if (facts.recording_agent) reference_team = find_opt(facts.team_of, *facts.recording_agent);

  std::vector<PlayerActor> candidates;
  for (auto& p : player_agents) {
    auto team = find_opt(facts.team_of, p.agent_addr);
    if (reference_team && team == reference_team) {
      c.players.push_back(std::move(p));
    } else {
      candidates.push_back(std::move(p));
    }
  }
  player_agents.clear();

  // Keep non-player agents the squad fought or that belong to another team; the rest (ambient
  // creatures, objects, allied NPCs) would only clutter the enemy list.
  {
    std::vector<std::uint64_t> ids;
    for (const auto& o : c.others) ids.push_back(o.id);
    std::sort(ids.begin(), ids.end());
    const auto engaged = engaged_by_squad(log.events, c.players, ids);
    std::erase_if(c.others, [&](const OtherActor& o) {
      auto team = find_opt(facts.team_of, o.id);
      if (team && (!reference_team || *team != *reference_team)) return false;
      auto at = std::lower_bound(ids.begin(), ids.end(), o.id);
      return !engaged[static_cast<std::size_t>(at - ids.begin())];
    });
  }
  auto enemies = group_enemy_players(candidates, history);
  c.others.insert(c.others.end(), std::make_move_iterator(enemies.begin()), std::make_move_iterator(enemies.end()));

  for (auto& p : c.players) {
    if (auto team = find_opt(facts.team_of, p.agent_addr)) p.team = team_color(*team, facts.triple);
  }
  for (auto& o : c.others) {
    if (auto team = find_opt(facts.team_of, o.id)) o.team = team_color(*team, facts.triple);
  }

  if (facts.recording_agent) {
    for (const auto& p : c.players) {
      if (p.agent_addr == *facts.recording_agent) {
        c.recorded_by = p.account;
        break;
      }
    }
  }

  c.players = merge_players(std::move(c.players));

  for (auto& p : c.players) {
    p.guild_id = resolve_guild(markers, p.addresses);
    p.marker = resolve_marker(markers, p.addresses);
    p.commander_tag = resolve_commander_tag(markers, p.addresses);
    p.commander = p.commander_tag.has_value();
  }
  for (auto& o : c.others) o.marker = resolve_marker(markers, o.addresses);

  const std::uint64_t log_start = log.events.empty() ? 0 : log.events.front().time;
  c.tick_rate = compute_tick_rate(facts.ticks, log_start, c.duration_ms);
  return c;
}

}  // namespace tessar::wvw
