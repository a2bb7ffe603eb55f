#include "analysis/actors/minions.hpp"

#include "evtc/classify.hpp"

namespace tessar::analysis {

namespace {

// The outcome counts, and for a connected hit its amount: the first one sets the minimum.
void add_event(report::MinionSkillDamage& s, const evtc::CombatEvent& e, bool new_encoding) {
  const evtc::HitClass c = count_outcome(s, e, new_encoding);
  if (c.outcome != evtc::HitOutcome::hit) return;
  if (s.connected == 1 || c.amount < s.min) s.min = c.amount;
  if (c.amount > s.max) s.max = c.amount;
  s.total += c.amount;
}

}  // namespace

MinionSummary::MinionSummary(const evtc::ParsedLog& log, const ActorLookups& actors,
                             const evtc::InstanceHistory& history)
    : log_(log), new_encoding_(evtc::new_event_encoding(log.build)), players_(actors.player_keys.size()) {
  if (players_ == 0) return;
  // The first owner found is kept.
  auto claim = [&](std::uint16_t master_id, std::uint64_t agent, std::uint64_t time) {
    if (master_id == 0 || agent == 0 || minion_.contains(agent) || actors.is_player(agent)) return;
    const auto master = history.resolve(master_id, time);
    if (!master) return;
    if (const std::uint32_t* p = actors.player(*master)) minion_.set(agent, *p);
  };
  for (const auto& e : log.events) {
    claim(e.src_master_instance_id, e.src_agent, e.time);
    claim(e.dst_master_instance_id, e.dst_agent, e.time);
  }
  if (minion_.size() == 0) return;
  // Name and species come from the agent table (the first record of an address).
  for (std::uint32_t i = 0; i < log.agents.size(); ++i) {
    if (!agent_row_.contains(log.agents[i].addr)) agent_row_.set(log.agents[i].addr, i);
  }
}

// The split name of each minion agent is needed once, not per hit.
std::uint32_t MinionSummary::group_of(std::uint64_t agent, std::uint32_t entry) {
  if (entry & kGrouped) return entry & ~kGrouped;
  MinionKey key{entry, {}, 0};
  if (const std::uint32_t* row = agent_row_.find(agent)) {
    std::get<1>(key) = evtc::split_agent_name(log_.agents[*row].name).character;
    std::get<2>(key) = log_.agents[*row].profession;
  }
  const std::uint32_t group = groups_.try_emplace(std::move(key), std::uint32_t(groups_.size())).first->second;
  minion_.set(agent, group | kGrouped);
  return group;
}

void MinionSummary::scan(std::span<const evtc::CombatEvent> events, std::span<const std::uint32_t> hits) {
  if (minion_.size() == 0) return;
  // The block's hits are keyed first and counted after, so that the records are fetched ahead.
  pending_.clear();
  for (const std::uint32_t i : hits) {
    const evtc::CombatEvent& e = events[i];
    const std::uint32_t* entry = minion_.find(e.dst_agent);
    if (!entry) continue;
    pending_.push_back(Keyed<evtc::CombatEvent>{pair_key(group_of(e.dst_agent, *entry), e.skill_id), &e});
  }
  skills_.update(pending_, [&](report::MinionSkillDamage& skill, const Keyed<evtc::CombatEvent>& h) {
    skill.skill_id = h.item->skill_id;
    add_event(skill, *h.item, new_encoding_);
  });
}

std::vector<std::vector<report::MinionEntry>> MinionSummary::finish() const {
  // Ascending (group, skill id): each group's skills come out in ascending id.
  std::vector<std::vector<report::MinionSkillDamage>> skills(groups_.size());
  skills_.for_each_sorted(
      [&](std::uint64_t key, const report::MinionSkillDamage& s) { skills[key_high(key)].push_back(s); });
  std::vector<std::vector<report::MinionEntry>> out(players_);
  for (const auto& [key, group] : groups_) {
    out[std::get<0>(key)].push_back(report::MinionEntry{std::get<1>(key), std::get<2>(key), std::move(skills[group])});
  }
  return out;
}

}  // namespace tessar::analysis
