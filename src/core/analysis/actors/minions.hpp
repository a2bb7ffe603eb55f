// What each player's minions (pets, clones, turrets, summons) took, per minion and skill: the
// source of the minion records of the EI document.
#pragma once
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Per player index, its minions in ascending (name, species). Minions are told apart by owner,
// name and species: one player's three clones of one name are one entry.
std::vector<std::vector<report::MinionEntry>> summarize_minions(const evtc::ParsedLog& log, const ActorLookups& actors,
                                                                const evtc::InstanceHistory& history);

}  // namespace tessar::analysis
