// Squad markers, commander tags and guilds: collected in one scan, then resolved per actor.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "evtc/event.hpp"
#include "wvw/fight_context.hpp"

namespace tessar::wvw {

struct MarkerRecord {
  std::string key;                     // marker name, GUID text or decimal marker id
  std::optional<std::string> guid;     // content GUID text, when the log named one
  std::optional<std::string> variant;  // commander records only
  std::uint32_t marker_id = 0;
  bool commander = false;
  std::uint64_t time = 0;
};

struct MarkerState {
  std::map<std::uint32_t, std::string> marker_guids;  // marker id -> GUID text of its first entry
  std::map<std::uint64_t, std::vector<MarkerRecord>> active;
  // Survives a clear, so a commander whose tag was cleared is still known as one.
  std::map<std::uint64_t, MarkerRecord> last_commander;
  std::map<std::uint64_t, std::string> guilds;
  std::vector<report::Marker> entries;
};

MarkerState start_marker_scan(std::span<const evtc::ContentGuidEntry> guid_entries);
void scan_guild_event(MarkerState& state, const evtc::CombatEvent& e);
void scan_marker_event(MarkerState& state, const evtc::CombatEvent& e);

std::optional<std::string> resolve_marker(const MarkerState& state, std::span<const std::uint64_t> addresses);
std::optional<report::CommanderTag> resolve_commander_tag(const MarkerState& state,
                                                  std::span<const std::uint64_t> addresses);
std::optional<std::string> resolve_guild(const MarkerState& state, std::span<const std::uint64_t> addresses);

}  // namespace tessar::wvw
