// How many stacks of each condition every enemy carried over time, in total and per player who
// applied them (the enemies' condition states of the EI document).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "analysis/buffs/events.hpp"
#include "analysis/buffs/simulator.hpp"
#include "evtc/event.hpp"
#include "evtc/game_ids.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

const evtc::ConditionRow* find_condition(std::uint32_t skill_id);

struct CapacityAndKind {
  std::uint32_t capacity;
  bool intensity;
};
// The log's own capacity for the condition when it states one, else the catalog's. Only ever
// called with a catalogued id; anything else is a fault in the caller (std::logic_error).
CapacityAndKind capacity_and_kind(std::uint32_t condition_id, const CapacityMap& capacities);

// Step series start with (0, 0); consecutive points differ in time and in count.
using ConditionSeries = report::StepSeries;

// The fourteen condition ids.
const BuffIdSet& condition_ids();

// `buffs` must track every condition id (other ids are passed over); `events` is the whole event
// list, which gives the log's start and end.
report::TargetConditions compute_target_conditions(std::span<const evtc::CombatEvent> events, const BuffEventList& buffs,
                                                   const wvw::FightContext& context);

}  // namespace tessar::analysis
