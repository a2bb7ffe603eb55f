// The fight context: fight metadata and the two actor lists every analysis works on. The parts
// that reach the Report unchanged (teams, markers, tick rate, commander tags) use its record types.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "report/records.hpp"

namespace tessar::wvw {

struct PlayerActor {
  std::string account;
  std::string character;
  std::string profession;
  std::string elite_spec;
  std::string team;
  std::vector<std::uint64_t> addresses;
  std::optional<std::string> marker;
  std::optional<report::CommanderTag> commander_tag;
  std::optional<std::string> guild_id;
  std::uint64_t agent_addr = 0;
  bool in_squad = false;  // the recorder's squad: its agents carry a subgroup
  bool commander = false;
  std::uint8_t subgroup = 0;
};

struct OtherActor {
  std::string name;
  std::string team;
  std::vector<std::uint64_t> addresses;
  std::optional<std::string> marker;
  std::optional<std::string> profession;
  std::optional<std::string> elite_spec;
  std::uint64_t id = 0;
  bool is_player = false;
};

struct FightContext {
  std::string kind = "wvw";
  std::string map = "World vs World";
  std::string build;
  std::uint8_t revision = 0;
  std::uint16_t encounter_id = 0;  // the header's species id: 1 for a WvW recording
  std::uint64_t duration_ms = 0;
  std::optional<std::uint32_t> start_unix;  // the server's clock when recording began
  std::vector<report::Team> teams;
  std::vector<PlayerActor> players;
  std::vector<OtherActor> others;
  std::vector<report::Marker> markers;
  std::optional<std::string> recorded_by;
  std::optional<report::TickRate> tick_rate;
};

// The team ids of red, blue and green as the log itself states them.
struct TeamTriple {
  std::uint32_t red, blue, green;
};

// "red", "blue", "green" or "unknown": by the log's own triple when it has one, else by known ids.
std::string team_color(std::uint32_t team_id, const std::optional<TeamTriple>& triple);

// Time of the last event minus the first (0 for no events or a negative difference).
std::uint64_t fight_duration_ms(std::span<const evtc::CombatEvent> events);

FightContext build_fight_context(const evtc::ParsedLog& log, const evtc::InstanceHistory& history);

}  // namespace tessar::wvw
