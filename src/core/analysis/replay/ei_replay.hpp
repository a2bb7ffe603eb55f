// The EI combat-replay data: each player's and enemy player's status spans, activity window, and
// map-pixel positions and facing angles on a fixed 300 ms clock, plus the background map.
#pragma once
#include <optional>
#include <span>
#include <vector>

#include "analysis/replay/replay_events.hpp"
#include "evtc/event.hpp"
#include "evtc/state_change_index.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

inline constexpr std::int64_t kReplayPollingMs = 300;

// `scanned`, gathered by the driver's block loop, spares the replay a scan of the whole event table;
// without it the replay reads the events itself. Either way the players' activity records come
// out in `activity`.
report::EiReplayData build_ei_replay(std::span<const evtc::CombatEvent> events,
                                     const evtc::StateChangeIndex& state_changes, const wvw::FightContext& context,
                                     std::optional<ReplayEvents> scanned,
                                     std::vector<report::ActivityRecord>& activity);

}  // namespace tessar::analysis
