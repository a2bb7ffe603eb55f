// Each player's boons over time as step series, in total and per source, for the EI document's
// boon states.
#pragma once
#include "analysis/actors/actors.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

report::BoonStates compute_boon_states(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                       const evtc::InstanceHistory& history, const ActorLookups& actors);

}  // namespace tessar::analysis
