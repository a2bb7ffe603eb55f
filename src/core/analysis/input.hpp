// What every analysis pass reads: the events, the shared look-ups and the fight's time frame.
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/classify.hpp"
#include "evtc/event.hpp"
#include "evtc/instance_history.hpp"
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

// The input of every pass; the time frame and the encoding are derived here once.
inline AnalysisInput make_analysis_input(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                         std::span<const EventSides> sides, const ActorLookups& actors,
                                         const TeamContext& team, const evtc::InstanceHistory& history,
                                         std::span<const MinionHit> minion_hits) {
  const std::span<const evtc::CombatEvent> events = log.events;
  return AnalysisInput{log,
                       context,
                       events,
                       sides,
                       actors,
                       team,
                       history,
                       minion_hits,
                       evtc::new_event_encoding(log.build),
                       events.empty() ? 0 : events.front().time,
                       context.duration_ms,
                       std::max(1.0, double(context.duration_ms) / 1000.0)};
}

// A stretch [begin, end) of the event table. The counting passes read the table block by block,
// all of them on one block while it is still in the cache, instead of each scanning the whole table.
struct EventRange {
  std::size_t begin;
  std::size_t end;
};

// The Report's player records, indexed by player index; each pass fills its own blocks.
using PlayerRecords = std::span<report::PlayerOut>;

}  // namespace tessar::analysis
