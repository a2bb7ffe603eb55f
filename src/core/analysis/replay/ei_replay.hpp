// The EI combat-replay data: each player's and enemy player's status spans, activity window, and
// map-pixel positions and facing angles on a fixed 300 ms clock, plus the background map.
#pragma once
#include <span>

#include "analysis/replay/activity.hpp"
#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

inline constexpr std::int64_t kReplayPollingMs = 300;

// The same scan of the events fills `activity` (sized for the context's players) as well.
report::EiReplayData build_ei_replay(std::span<const evtc::CombatEvent> events, const wvw::FightContext& context,
                                     ActivityScan& activity);

}  // namespace tessar::analysis
