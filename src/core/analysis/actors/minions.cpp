#include "analysis/actors/minions.hpp"

#include <optional>
#include <vector>

#include "analysis/address_index.hpp"
#include "analysis/input.hpp"

namespace tessar::analysis {

namespace {

void add_event(MinionSkillStats& s, const evtc::CombatEvent& e, bool new_encoding) {
  if (!evtc::is_direct_outcome(e)) ++s.hits;
  if (e.buff == 1) s.indirect = true;
  const evtc::HitClass c = evtc::classify_hit(e, new_encoding);
  switch (c.outcome) {
    case evtc::HitOutcome::hit: {
      const std::uint64_t amount = c.amount;
      MinionHitKindStats& k = s.kinds[std::size_t(c.kind)];
      if (k.hits == 0 || amount < k.min) k.min = amount;
      if (amount > k.max) k.max = amount;
      k.total += amount;
      ++k.hits;
      if (c.glancing) ++s.glances;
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

}  // namespace

MinionSummary summarize_minions(const evtc::ParsedLog& log, const ActorLookups& actors,
                                const evtc::InstanceHistory& history) {
  MinionSummary summary;
  const std::span<const evtc::CombatEvent> events = log.events;
  if (actors.player_keys.empty()) return summary;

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
  if (owner_of.size() == 0) return summary;

  // Name and species come from the agent table (the first record of an address).
  AddressIndex agent_row;
  for (std::uint32_t i = 0; i < log.agents.size(); ++i) {
    if (!agent_row.contains(log.agents[i].addr)) agent_row.set(log.agents[i].addr, i);
  }
  // The split name of each minion agent is needed once, not per hit.
  AddressIndex minion_slot;
  std::vector<MinionSkills*> slots;
  std::vector<std::uint32_t> species;

  const bool new_encoding = evtc::new_event_encoding(log.build);
  for (const auto& e : events) {
    if (!evtc::is_distribution_hit(e, new_encoding)) continue;
    const std::uint32_t* owner = owner_of.find(e.dst_agent);
    if (!owner) continue;
    const std::uint32_t* slot = minion_slot.find(e.dst_agent);
    if (!slot) {
      MinionKey key{actors.player_keys[*owner], {}};
      std::uint32_t minion_species = 0;
      if (const std::uint32_t* row = agent_row.find(e.dst_agent)) {
        key.name = evtc::split_agent_name(log.agents[*row].name).character;
        minion_species = log.agents[*row].profession;
      }
      minion_slot.set(e.dst_agent, std::uint32_t(slots.size()));
      slots.push_back(&summary[std::move(key)]);
      species.push_back(minion_species);
      slot = minion_slot.find(e.dst_agent);
    }
    add_event((*slots[*slot])[MinionSkillKey{species[*slot], e.skill_id}], e, new_encoding);
  }
  return summary;
}

}  // namespace tessar::analysis
