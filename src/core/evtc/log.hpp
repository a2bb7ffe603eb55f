// Decoding a raw EVTC image: header, agent and skill tables, events, repair and content GUIDs.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "evtc/event.hpp"
#include "evtc/log_error.hpp"
#include "evtc/state_change_index.hpp"
#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar::evtc {

constexpr std::uint32_t kNonPlayerElite = 0xFFFFFFFFu;

struct RawAgent {
  std::uint64_t addr;
  std::uint32_t profession;
  std::uint32_t is_elite;
  std::array<std::uint16_t, 6> attributes;
  std::array<std::uint8_t, 64> name;

  bool is_player() const { return is_elite != kNonPlayerElite; }
};

struct RawSkill {
  std::uint32_t skill_id;
  std::string name;
};

// Owns the raw image: the event table stays where it was inflated and `events` views it, so a
// large log is held in memory once.
struct ParsedLog {
  ParsedLog() = default;
  ParsedLog(ParsedLog&&) = default;
  ParsedLog& operator=(ParsedLog&&) = default;
  ParsedLog(const ParsedLog&) = delete;
  ParsedLog& operator=(const ParsedLog&) = delete;

  std::string build;
  std::uint8_t revision = 0;
  std::uint16_t species_id = 0;
  std::vector<RawAgent> agents;
  std::vector<RawSkill> skills;
  std::span<CombatEvent> events;
  std::vector<ContentGuidEntry> guid_entries;
  StateChangeIndex state_changes;  // positions in `events` by state-change kind
  Bytes image;  // storage behind `events`
};

struct AgentName {
  std::string character;
  std::string account;
  std::optional<std::uint8_t> subgroup;
};

// Takes the raw image over; the event table is used in place.
Expected<ParsedLog, LogError> parse_log(Bytes raw);

// Decodes bytes as UTF-8, replacing each invalid sequence with U+FFFD.
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);
// Like decode_utf8_lossy, then drops trailing U+0000 characters (header build, skill names).
std::string decode_text_field(std::span<const std::uint8_t> bytes);

AgentName split_agent_name(const std::array<std::uint8_t, 64>& buffer);
std::string profession_name(std::uint32_t code);
std::string elite_spec_name(std::uint32_t code);

// The positions of the events whose source or destination address is 0 while its instance id is
// known.
struct MissingAgents {
  std::vector<std::size_t> src;
  std::vector<std::size_t> dst;
};
// Adds those among events[begin, end); called on consecutive ranges in table order.
void find_missing_agents(std::span<const CombatEvent> events, std::size_t begin, std::size_t end,
                         MissingAgents& missing);
// Fills the missing addresses from instance ids seen at about the same time.
void repair_events(std::span<const RawAgent> agents, std::span<CombatEvent> events, const MissingAgents& missing);

std::vector<ContentGuidEntry> collect_content_guids(std::span<const CombatEvent> events, const StateChangeIndex& index);

}  // namespace tessar::evtc
