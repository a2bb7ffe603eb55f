/*
 * Builds marker, commander-tag and guild state from log events, then answers per-actor queries
 * over all of an actor's agent addresses. start_marker_scan must run first, so that marker ids can
 * be mapped to GUID text. scan_guild_event and scan_marker_event are then fed events in log order,
 * each updating the shared MarkerState, and the resolve functions read that state afterwards.
 */
#include "wvw/markers.hpp"

#include <cstring>
#include <string_view>

#include "wvw/guid_text.hpp"

namespace tessar::wvw {

namespace {

// Only GUID entries of this kind feed marker_guids; entries of other kinds are ignored here.
constexpr std::uint32_t kMarkerContent = 1;

struct Named {
  std::string_view guid;
  std::string_view name;
};

constexpr Named kSquadMarkers[] = {
    {"c3a56f1e045e3848b07cbac5bbdd2c32", "arrow"},  {"73c880ae431c9f4d8a5972acf7066f4e", "circle"},
    {"185008e2437b184d8fdad647dd972d9f", "heart"},  {"6e5997457b3f6a45b984c613806fa72a", "square"},
    {"5140125657c6084d94226c8ec0216649", "star"},   {"ebbe113ae2e53f4e96f3e92fb1353ece", "swirl"},
    {"46ebc4397f8a3740b900333b591f6183", "triangle"}, {"8bdcf5c47f8a8340a251f102af3b5905", "x"},
};

constexpr Named kCommanderTags[] = {
    {"4242f370667ce54eb3bf22be8d06f986", "red-commander"},
    {"e57aae9ee7fc5d458b0cf16be4b096bf", "orange-commander"},
    {"af9442a290c6214596e0b339eb3bde92", "yellow-commander"},
    {"74ad480e531f4740a407879976c8ca91", "green-commander"},
    {"96f4ab5cdec5294388375c7a03ab7614", "cyan-commander"},
    {"ae714fc5e4ea464c8961cd78e86f9291", "blue-commander"},
    {"1993fadb6fb70e4383a223a54d311f7d", "purple-commander"},
    {"e911d8c0ef2fdf4d8d252e5fb1283c62", "pink-commander"},
    {"a59678cdfb5732439d7fcbf58d8bcec3", "white-commander"},
    {"ca76ab023593b0448f692fe29df03d17", "red-catmander"},
    {"9fdf03e9ba09a2458c1edda4d81bc34d", "orange-catmander"},
    {"6bce90e99016b448969eb317784a8334", "yellow-catmander"},
    {"2ca226e07262c743ba193acf6f9d0af6", "green-catmander"},
    {"a8072d65ce35924babbac831b12019d7", "cyan-catmander"},
    {"9b94f0fd616e7f4aa58efdc8c59fb689", "blue-catmander"},
    {"7224a4af710e4243bfe032629e17ca6e", "purple-catmander"},
    {"4387be6146d43246aa7b333168ea58ea", "pink-catmander"},
    {"a0b0ec076bc83b40a293c1cdec4a7de7", "white-catmander"},
};

// Linear scan over a small fixed table; returns a pointer into the static table, or null when the
// GUID text is not listed.
template <std::size_t N>
const std::string_view* find_name(const Named (&table)[N], std::string_view guid) {
  for (const auto& row : table) {
    if (row.guid == guid) return &row.name;
  }
  return nullptr;
}

// The latest record of the addresses' active lists with the given commander flag; on equal
// times the one met later wins.
const MarkerRecord* latest_active(const MarkerState& state, std::span<const std::uint64_t> addresses,
                                  bool commander) {
  const MarkerRecord* best = nullptr;
  for (auto addr : addresses) {
    auto it = state.active.find(addr);
    if (it == state.active.end()) continue;
    for (const auto& r : it->second) {
      if (r.commander != commander) continue;
      // With >=, a later record in walk order replaces an earlier one of the same time. Addresses
      // are walked in the order given, and each list in push order.
      if (!best || r.time >= best->time) best = &r;
    }
  }
  return best;
}

}  // namespace

MarkerState start_marker_scan(std::span<const evtc::ContentGuidEntry> guid_entries) {
  MarkerState state;
  for (const auto& g : guid_entries) {
    if (g.kind == kMarkerContent) state.marker_guids.try_emplace(g.content_id, content_guid_text(g.guid));
  }
  return state;
}

void scan_guild_event(MarkerState& state, const evtc::CombatEvent& e) {
  if (state.guilds.contains(e.src_agent)) return;  // an agent's first guild event is its guild
  Guid bytes;
  // The 16 bytes come from three event fields in turn: 8 from dst_agent, 4 from value and 4 from
  // buff_damage, copied as they lie in memory.
  std::memcpy(bytes.data(), &e.dst_agent, 8);
  std::memcpy(bytes.data() + 8, &e.value, 4);
  std::memcpy(bytes.data() + 12, &e.buff_damage, 4);
  state.guilds.emplace(e.src_agent, guild_guid_text(bytes));
}

void scan_marker_event(MarkerState& state, const evtc::CombatEvent& e) {
  const std::uint64_t agent = e.src_agent;
  const auto marker_id = static_cast<std::uint32_t>(e.value);
  // Zero clears the agent: all its active records go and no entry is added, but its last_commander
  // record stays.
  if (marker_id == 0) {
    state.active.erase(agent);
    return;
  }

  MarkerRecord r;
  r.marker_id = marker_id;
  // A buff field of 1 makes this a commander tag; any other value is an ordinary marker.
  r.commander = e.buff == 1;
  r.time = e.time;
  if (auto g = state.marker_guids.find(marker_id); g != state.marker_guids.end()) {
    r.guid = g->second;
    const auto* name = find_name(kSquadMarkers, g->second);
    // Key preference: the known squad marker name, else the GUID text, else the decimal id. For
    // example, marker id 7 with no GUID entry gets the key "7".
    r.key = name ? std::string(*name) : g->second;
  } else {
    r.key = std::to_string(marker_id);
  }
  if (r.commander) {
    const auto* tag = r.guid ? find_name(kCommanderTags, *r.guid) : nullptr;
    // Variant preference: the known commander tag name, else the GUID text, else the key.
    r.variant = tag ? std::string(*tag) : r.guid.value_or(r.key);
  }

  state.entries.push_back(report::Marker{agent, r.key, e.time});
  if (r.commander) state.last_commander.insert_or_assign(agent, r);
  // Records pile up per agent until a zero-valued marker event clears them.
  state.active[agent].push_back(std::move(r));
}

std::optional<std::string> resolve_marker(const MarkerState& state, std::span<const std::uint64_t> addresses) {
  const auto* r = latest_active(state, addresses, false);
  if (!r) return std::nullopt;
  return r->key;
}

std::optional<report::CommanderTag> resolve_commander_tag(const MarkerState& state,
                                                  std::span<const std::uint64_t> addresses) {
  // Active commander records win. Only when none is active does the last commander record, kept
  // through clears, decide, by the same latest-time, later-wins rule.
  const MarkerRecord* r = latest_active(state, addresses, true);
  if (!r) {
    for (auto addr : addresses) {
      auto it = state.last_commander.find(addr);
      if (it == state.last_commander.end()) continue;
      if (!r || it->second.time >= r->time) r = &it->second;
    }
  }
  if (!r) return std::nullopt;
  // The GUID falls back to the key, so a tag with no GUID entry is identified by its decimal id.
  return report::CommanderTag{r->variant.value_or(std::string()), r->guid.value_or(r->key)};
}

std::optional<std::string> resolve_guild(const MarkerState& state, std::span<const std::uint64_t> addresses) {
  // The first address in the given order that has a guild decides; later addresses are not
  // consulted.
  for (auto addr : addresses) {
    if (auto it = state.guilds.find(addr); it != state.guilds.end()) return it->second;
  }
  return std::nullopt;
}

}  // namespace tessar::wvw
