#include "analysis/actors/minions.hpp"

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "util/address_index.hpp"
#include "analysis/input.hpp"

namespace tessar::analysis {

namespace {

void add_event(report::MinionSkillDamage& s, const evtc::CombatEvent& e, bool new_encoding) {
  if (!evtc::is_direct_outcome(e)) ++s.hits;
  if (e.buff == 1) s.indirect = true;
  const evtc::HitClass c = evtc::classify_hit(e, new_encoding);
  switch (c.outcome) {
    case evtc::HitOutcome::hit: {
      const std::uint64_t amount = c.amount;
      if (s.connected == 0 || amount < s.min) s.min = amount;
      if (amount > s.max) s.max = amount;
      s.total += amount;
      ++s.connected;
      if (c.glancing) ++s.glance;
      break;
    }
    case evtc::HitOutcome::blocked: ++s.blocked; break;
    case evtc::HitOutcome::evaded: ++s.evaded; break;
    case evtc::HitOutcome::interrupted: ++s.interrupted; break;
    case evtc::HitOutcome::invulnerable: ++s.invulnerable; break;
    case evtc::HitOutcome::missed: ++s.missed; break;
    case evtc::HitOutcome::none: break;
  }
}

// (player index, minion name, species) -> skill id -> what the skill did.
using MinionKey = std::tuple<std::uint32_t, std::string, std::uint32_t>;
using MinionSkills = std::map<std::uint32_t, report::MinionSkillDamage>;

}  // namespace

std::vector<std::vector<report::MinionEntry>> summarize_minions(const evtc::ParsedLog& log, const ActorLookups& actors,
                                                                const evtc::InstanceHistory& history) {
  std::vector<std::vector<report::MinionEntry>> out(actors.player_keys.size());
  std::map<MinionKey, MinionSkills> summary;
  const std::span<const evtc::CombatEvent> events = log.events;
  if (actors.player_keys.empty()) return out;

  // Minion agent -> the player actor key of its owner; the first owner found is kept. Every event
  // is read, since any event may be the first to name a minion's master.
  AddressIndex owner_of;
  auto claim = [&](std::uint16_t master_id, std::uint64_t agent, std::uint64_t time) {
    if (master_id == 0 || agent == 0 || actors.is_player(agent) || owner_of.contains(agent)) return;
    const auto master = history.resolve(master_id, time);
    if (!master) return;
    if (const std::uint32_t* p = actors.player(*master)) owner_of.set(agent, *p);
  };
  for (const auto& e : events) {
    claim(e.src_master_instance_id, e.src_agent, e.time);
    claim(e.dst_master_instance_id, e.dst_agent, e.time);
  }
  if (owner_of.size() == 0) return out;

  // Name and species come from the agent table (the first record of an address).
  AddressIndex agent_row;
  for (std::uint32_t i = 0; i < log.agents.size(); ++i) {
    if (!agent_row.contains(log.agents[i].addr)) agent_row.set(log.agents[i].addr, i);
  }
  // The split name of each minion agent is needed once, not per hit.
  AddressIndex minion_slot;
  std::vector<MinionSkills*> slots;

  const bool new_encoding = evtc::new_event_encoding(log.build);
  for (const auto& e : events) {
    if (!evtc::is_distribution_hit(e, new_encoding)) continue;
    const std::uint32_t* owner = owner_of.find(e.dst_agent);
    if (!owner) continue;
    const std::uint32_t* slot = minion_slot.find(e.dst_agent);
    if (!slot) {
      MinionKey key{*owner, {}, 0};
      if (const std::uint32_t* row = agent_row.find(e.dst_agent)) {
        std::get<1>(key) = evtc::split_agent_name(log.agents[*row].name).character;
        std::get<2>(key) = log.agents[*row].profession;
      }
      minion_slot.set(e.dst_agent, std::uint32_t(slots.size()));
      slots.push_back(&summary[std::move(key)]);
      slot = minion_slot.find(e.dst_agent);
    }
    report::MinionSkillDamage& skill = (*slots[*slot])[e.skill_id];
    skill.skill_id = e.skill_id;
    add_event(skill, e, new_encoding);
  }

  for (auto& [key, skills] : summary) {
    report::MinionEntry entry{std::get<1>(key), std::get<2>(key), {}};
    entry.skills.reserve(skills.size());
    for (auto& [id, s] : skills) entry.skills.push_back(s);
    out[std::get<0>(key)].push_back(std::move(entry));
  }
  return out;
}

}  // namespace tessar::analysis
