// What each player's minions (pets, clones, turrets, summons) took, per minion and skill: the
// source of the minion records of the EI document.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/damage/damage.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "report/ei_supplements.hpp"
#include "util/keyed_values.hpp"

namespace tessar::analysis {

// Minions are told apart by owner, name and species: one player's three clones of one name are
// one entry. The owners are found first, by a scan of their own (any event may be the first to
// name a minion's master); the hits are then read block by block, as the driver's block loop
// hands them out.
class MinionSummary {
 public:
  MinionSummary(const evtc::ParsedLog& log, const ActorLookups& actors, const evtc::InstanceHistory& history);
  // One block's events that evtc::is_distribution_hit keeps, as ascending positions in `events`.
  void scan(std::span<const evtc::CombatEvent> events, std::span<const std::uint32_t> hits);
  // Per player index, its minions in ascending (name, species).
  std::vector<std::vector<report::MinionEntry>> finish() const;

 private:
  // (player index, minion name, species)
  using MinionKey = std::tuple<std::uint32_t, std::string, std::uint32_t>;
  // A minion's entry in minion_ holds its owner's player index until its first hit, then its
  // group number with this bit set: a hit costs one look-up for both.
  static constexpr std::uint32_t kGrouped = std::uint32_t(1) << 31;
  std::uint32_t group_of(std::uint64_t agent, std::uint32_t entry);

  const evtc::ParsedLog& log_;
  bool new_encoding_;
  std::size_t players_;
  AddressIndex minion_;     // minion agent -> owner or group, as above
  AddressIndex agent_row_;  // agent -> its first record in the agent table
  std::map<MinionKey, std::uint32_t> groups_;
  KeyedValues<report::MinionSkillDamage> skills_;  // (group, skill id)
  std::vector<Keyed<evtc::CombatEvent>> pending_;  // the current block's hits
};

}  // namespace tessar::analysis
