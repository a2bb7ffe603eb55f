// The EI combat-replay data: each player's and enemy player's status spans, activity window, and
// map-pixel positions and facing angles on a fixed 300 ms clock, plus the background map.
#pragma once
#include <span>

#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

inline constexpr std::int64_t kReplayPollingMs = 300;

report::EiReplayData build_ei_replay(std::span<const evtc::CombatEvent> events, const wvw::FightContext& context);

}  // namespace tessar::analysis
