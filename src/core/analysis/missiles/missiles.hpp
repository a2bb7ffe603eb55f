// Missiles: every projectile followed from its creation to its removal, counted per player and for
// the squad (fired, hit, denied, reflected back at their owner, and enemy missiles aimed at us).
#pragma once
#include "evtc/log.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// One entry per player actor, in the fight context's order, also for players without missiles.
report::Missiles compute_missiles(const evtc::ParsedLog& log, const wvw::FightContext& context);

}  // namespace tessar::analysis
