// Each player's health over the fight as change points, for the EI document's health series.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "evtc/log.hpp"
#include "report/ei_supplements.hpp"

namespace tessar::analysis {

// Per player actor key: (offset from the first event, percent) points, each holding until the
// next; consecutive points differ in percent. Players without health updates have no entry.
std::map<std::uint64_t, std::vector<report::HealthPoint>> health_series(const evtc::ParsedLog& log,
                                                                         const ActorLookups& actors);

}  // namespace tessar::analysis
