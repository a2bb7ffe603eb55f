// The damage-modifier pass: for every player, how much of the damage it dealt or took each
// catalogued modifier accounts for, and how many hits it touched.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/buffs/boons.hpp"
#include "analysis/buffs/events.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// The buffs whose stacks the modifiers chosen for this log read, ascending.
std::vector<std::uint32_t> modifier_buff_ids(const evtc::ParsedLog& log, const wvw::FightContext& context);

// Fills every player's damage_mods block and the Report's damage_mod_map. `buffs` must track
// every id of modifier_buff_ids (other ids are passed over); `boons` are the boon pass's stack
// timelines of the same list, taken over for the players' boons. With `per_target` (the EI path)
// each block also holds the figures per enemy.
void compute_damage_mods(const evtc::ParsedLog& log, const wvw::FightContext& context,
                         const evtc::InstanceHistory& history, const BuffEventList& buffs, BoonTimelines boons,
                         bool per_target, report::Report& report);

}  // namespace tessar::analysis
