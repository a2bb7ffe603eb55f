// Each player actor's first and last activity and its downed and dead spans, for the EI document.
#pragma once
#include <span>
#include <vector>

#include "evtc/event.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// One record per player actor, in the fight context's order.
std::vector<report::ActivityRecord> build_activity_records(std::span<const evtc::CombatEvent> events,
                                                           const wvw::FightContext& context);

}  // namespace tessar::analysis
