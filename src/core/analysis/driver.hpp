// The analysis driver: builds the shared look-ups and runs every pass in a fixed order.
#pragma once
#include <cstdint>
#include <map>
#include <set>

#include "analysis/buffs/boons.hpp"
#include "analysis/buffs/events.hpp"
#include "analysis/log_facts.hpp"
#include "analysis/options.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "report/records.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

// What the passes find about the fight context's other actors; the Report lists its enemies from it.
struct EnemyFindings {
  // Enemy actor keys that fought the squad; only these are listed as the Report's enemies.
  std::set<std::uint64_t> engaged;
  // Per enemy actor key, the damage it dealt to the squad (read by the EI mapping).
  std::map<std::uint64_t, std::uint64_t> damage_to_squad;
  // Per actor key, the instance id under which the actor was first seen (read by the EI mapping).
  std::map<std::uint64_t, std::uint16_t> instance_ids;
};

// Every buff id a call reads: the boons always, the modifiers' buffs with `modifiers`, and the
// conditions when `conditions` asks for the enemies' condition states. One list of their events
// serves every reader.
BuffIdSet tracked_buff_ids(const evtc::ParsedLog& log, const wvw::FightContext& context,
                           const AnalysisOptions& options, bool conditions);

// Fills the statistics of `report`: every block of its players (one per player actor of the
// context, in its order, their identity already set), the timeline, the warnings and the skill
// map. The per-second series, the skill tables and the per-target records are built only when
// their flag keeps them; every other pass always runs (rotations feed the aftercast sums), and the
// flags decide which optional blocks the players keep. `ei`: the Report feeds the EI document,
// which has no squad timeline, so none is built. The buff event list of `buff_ids` (which hold the
// boons) is built for the boon pass and left in `buffs` for the caller's later readers.
// `boon_reader` and `boon_timelines` are handed to the boon pass (see compute_boons). `facts`,
// when given, receives the look-ups and heal records the passes built.
EnemyFindings analyse(const evtc::ParsedLog& log, const wvw::FightContext& context,
                      const evtc::InstanceHistory& history, const AnalysisOptions& options, bool ei,
                      report::Report& report, const BuffIdSet& buff_ids, BuffEventList& buffs,
                      const BoonReader& boon_reader = {}, LogFacts* facts = nullptr,
                      BoonTimelines* boon_timelines = nullptr);

}  // namespace tessar::analysis
