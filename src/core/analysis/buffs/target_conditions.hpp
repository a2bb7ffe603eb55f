// How many stacks of each condition every enemy carried over time, in total and per player who
// applied them (the enemies' condition states of the EI document).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/buffs/simulator.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/event.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

struct ConditionInfo {
  std::string_view name;
  std::uint32_t skill_id;
  bool intensity;  // stacks add up; otherwise their durations queue
  std::uint32_t default_capacity;
};

// The fourteen conditions, in the order the EI document lists them.
inline constexpr std::array<ConditionInfo, 14> kConditionCatalog = {{
    {"Blind", 720, false, 9},
    {"Crippled", 721, false, 5},
    {"Chilled", 722, false, 5},
    {"Poison", 723, true, 1500},
    {"Immobile", 727, false, 3},
    {"Bleeding", 736, true, 1500},
    {"Burning", 737, true, 1500},
    {"Vulnerability", 738, true, 25},
    {"Weakness", 742, false, 5},
    {"Fear", 791, false, 5},
    {"Confusion", 861, true, 1500},
    {"Torment", 19426, true, 1500},
    {"Slow", 26766, false, 9},
    {"Taunt", 27705, false, 5},
}};

const ConditionInfo* find_condition(std::uint32_t skill_id);

struct CapacityAndKind {
  std::uint32_t capacity;
  bool intensity;
};
// The log's own capacity for the condition when it states one, else the catalog's. Only ever
// called with a catalogued id; anything else is a fault in the caller and stops the process.
CapacityAndKind capacity_and_kind(std::uint32_t condition_id, const CapacityMap& capacities);

// A step series: from each point's time (ms after the log start) on, that many stacks. It starts
// with (0, 0) and consecutive points differ in time and in count.
using ConditionSeries = std::vector<StackPoint>;

struct ConditionStates {
  ConditionSeries total;                             // stacks from every source
  std::map<std::string, ConditionSeries> by_source;  // by the applying player's character name
};

// Enemy actor key -> condition id -> states. Enemies and conditions without any stack are absent.
using TargetConditions = std::map<std::uint64_t, std::map<std::uint32_t, ConditionStates>>;

TargetConditions compute_target_conditions(std::span<const evtc::CombatEvent> events, std::string_view build,
                                           const evtc::InstanceHistory& history, const wvw::FightContext& context);

}  // namespace tessar::analysis
