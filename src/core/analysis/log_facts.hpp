// What the Report's passes work out about the whole log that the EI supplements read again. The
// driver hands it on when asked, so that one call builds each of these once.
#pragma once
#include <optional>

#include "analysis/actors/actors.hpp"
#include "analysis/ei_hit_passes.hpp"
#include "analysis/replay/replay_events.hpp"
#include "analysis/support/healing.hpp"

namespace tessar::analysis {

struct LogFacts {
  ActorLookups actors;
  TeamContext team;
  HealRecords heals;
  std::optional<ReplayEvents> replay_events;  // with the replay, when the events' sides name its actors
  std::vector<report::ActivityRecord> activity;  // without the replay, which gathers its own
  EiHits ei_hits;  // with skill_damage or timeseries
};

}  // namespace tessar::analysis
