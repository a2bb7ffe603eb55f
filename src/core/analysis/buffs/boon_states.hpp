// Each player's boons over time as step series, in total and per source, for the EI document's
// boon states. They are read off the boon pass's own simulations (see BoonReader), so the boons'
// buff events are built and simulated once per parse.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "analysis/buffs/boons.hpp"
#include "evtc/log.hpp"
#include "report/ei_supplements.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::analysis {

class BoonStatesBuilder {
 public:
  BoonStatesBuilder(const evtc::ParsedLog& log, const wvw::FightContext& context);
  // Give this to the boon pass; it adds each (player, boon) it is shown.
  BoonReader reader();
  report::BoonStates finish() &&;

 private:
  void add(const BoonSimulation& s);

  std::vector<std::uint64_t> player_keys_;
  std::map<std::uint64_t, std::string> names_;  // player actor key -> character name
  std::int64_t log_start_ = 0;
  report::BoonStates out_;
};

}  // namespace tessar::analysis
