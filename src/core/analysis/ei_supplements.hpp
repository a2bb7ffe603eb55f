// The EI path's extra computations beside the Report: each runs only when a flag asks for what it
// feeds, reading the look-ups the Report's passes built. The boon states are not made here:
// the caller reads them off the boon pass (BoonStatesBuilder).
#pragma once
#include "analysis/buffs/events.hpp"
#include "analysis/log_facts.hpp"
#include "analysis/options.hpp"
#include "evtc/log.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// `buffs` is the call's buff event list; with `timeseries` it must track the condition ids. It is
// released as soon as the enemies' condition states are built. `facts`: what the Report's passes
// handed on; the records gathered for the supplements are moved out of it.
report::EiSupplements build_ei_supplements(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                           const AnalysisOptions& options, BuffEventList buffs, LogFacts& facts);

}  // namespace tessar::analysis
