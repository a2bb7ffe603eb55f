// The skill map: a name and two properties for every skill id the Report mentions.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>

#include "evtc/log.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Describes `used_ids` plus the twelve boon ids, which are always listed. Names come from the
// log's skill table; a later record for the same id replaces an earlier one.
std::map<std::uint32_t, report::SkillInfo> build_skill_map(std::span<const evtc::RawSkill> skills,
                                                   const std::set<std::uint32_t>& used_ids);

}  // namespace tessar::analysis
