// What every analysis pass reads: the events, the shared look-ups and the fight's time frame.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/instance_history.hpp"
#include "analysis/skill_ids.hpp"
#include "evtc/event.hpp"
#include "evtc/log.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

struct AnalysisInput {
  const evtc::ParsedLog& log;
  const wvw::FightContext& context;  // players[i] is player index i, others[i] enemy index i
  std::span<const evtc::CombatEvent> events;
  std::span<const EventSides> sides;  // parallel to events
  const ActorLookups& actors;
  const TeamContext& team;
  const evtc::InstanceHistory& history;
  std::span<const MinionHit> minion_hits;  // in event order
  bool new_encoding;
  std::uint64_t log_start;    // time of the first event, 0 without events
  std::uint64_t duration_ms;  // last event time minus the first, 0 when negative
  double duration_s;          // duration in seconds for rates, never below 1.0
};

// The Report's player records, indexed by player index; each pass fills its own blocks.
using PlayerRecords = std::span<report::PlayerOut>;

// The amount of a damage event: buff_damage for buff events, else value; negatives count as 0.
inline std::uint64_t damage_amount(const evtc::CombatEvent& e) {
  const std::int32_t v = e.buff == 1 ? e.buff_damage : e.value;
  return v > 0 ? std::uint64_t(v) : 0;
}

// An event with is_statechange, is_activation and is_buff_remove all 0.
inline bool is_damage_event(const evtc::CombatEvent& e) {
  return e.is_statechange == 0 && e.is_activation == 0 && e.is_buff_remove == 0;
}

// What an event adds to damage totals: the amount of a damage event that is neither breakbar nor
// crowd control, 0 for every other event.
inline std::uint64_t counted_damage(const evtc::CombatEvent& e) {
  if (!is_damage_event(e) || e.result == evtc::kinds::kResultBreakbar || e.result == evtc::kinds::kResultCrowdControl) {
    return 0;
  }
  return damage_amount(e);
}

}  // namespace tessar::analysis
