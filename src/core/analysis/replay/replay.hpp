// The native combat replay: every player actor's and every enemy player's movement, resampled on
// a fixed clock, with its downed and dead spans.
#pragma once
#include <cstdint>
#include <span>

#include "evtc/log.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// Samples of a track whose activity starts at `start` and whose last raw position is at `last`
// (both ms after the log start), every `poll_ms`: known before any is made.
std::uint64_t replay_sample_count(std::uint64_t start, std::uint64_t last, std::uint64_t poll_ms);

// One track per player actor, then one per enemy player, in the fight context's order; an
// interval of 0 is taken as 1. The bounds span every sample's x and y.
report::Replay build_replay(const evtc::ParsedLog& log, const wvw::FightContext& context, std::uint64_t poll_ms);

}  // namespace tessar::analysis
