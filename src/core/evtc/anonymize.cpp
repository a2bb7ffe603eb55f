/*
 * Replaces player names in a raw EVTC image in place and zeroes the identifier carried by guild
 * events. The header is checked first: its length, the magic and revision 1. Each 96-byte agent
 * entry from byte 20 then gets a name buffer rebuilt from its table index, keeping its subgroup
 * text. After the skill table, every whole event whose state change is kGuild has its 16
 * identifier bytes zeroed, and the count of rewritten entries is returned.
 */
#include "evtc/anonymize.hpp"

#include <cstring>

#include "evtc/event.hpp"
#include "evtc/log.hpp"

namespace tessar::evtc {

using namespace kinds;

namespace {

constexpr std::size_t kAgentSize = 96;
constexpr std::size_t kNameOffset = 28;
constexpr std::size_t kNameSize = 64;
constexpr std::uint64_t kSkillSize = 68;
constexpr std::size_t kStateChangeOffset = 56;
// dst_agent, value and buff_damage: where a guild event carries the guild's identifier.
constexpr std::size_t kGuildIdOffset = 16;
constexpr std::size_t kGuildIdSize = 16;

// The subgroup text after the second NUL is kept as raw bytes, so squads stay intact.
std::span<const std::uint8_t> subgroup_piece(const std::uint8_t* name) {
  // Searching only 63 bytes keeps the second search's start, e+1, inside the 64-byte buffer; a
  // name with no NUL there, or with no second NUL, has no subgroup and yields an empty span.
  const void* first = std::memchr(name, 0, kNameSize - 1);
  if (first == nullptr) return {};
  const std::size_t e = std::size_t(static_cast<const std::uint8_t*>(first) - name);
  const void* second = std::memchr(name + e + 1, 0, kNameSize - e - 1);
  if (second == nullptr) return {};
  const std::size_t begin = std::size_t(static_cast<const std::uint8_t*>(second) - name) + 1;
  std::size_t end = begin;
  while (end < kNameSize && name[end] != 0) ++end;
  return {name + begin, end - begin};
}

}  // namespace

Expected<std::uint32_t, LogError> anonymize_raw_evtc(Bytes& raw) {
  const std::uint64_t len = raw.size();
  std::uint8_t* p = raw.data();
  if (len < 16) return unexpected(LogError::buffer_too_short(16, 0, len));
  if (std::memcmp(p, "EVTC", 4) != 0) return unexpected(LogError::bad_magic());
  if (p[12] != 1) return unexpected(LogError::unsupported_revision(p[12]));
  if (len < 20) return unexpected(LogError::buffer_too_short(20, 16, len));

  const std::uint64_t agent_count = read_u32(p + 16);
  // A 32-bit count times 96 stays far below the 64-bit range, so this bound check cannot wrap.
  const std::uint64_t skill_count_at = 20 + kAgentSize * agent_count;
  if (len < skill_count_at) return unexpected(LogError::buffer_too_short(skill_count_at, 20, len));

  std::uint32_t rewritten = 0;
  for (std::uint64_t i = 0; i < agent_count; ++i) {
    std::uint8_t* agent = p + 20 + kAgentSize * i;
    // Entries whose u32 at byte 12 equals kNonPlayerElite keep their names and are not counted.
    if (read_u32(agent + 12) == kNonPlayerElite) continue;
    std::uint8_t* name = agent + kNameOffset;
    const auto subgroup = subgroup_piece(name);
    // The numbers follow the agent's table position, so the same log always anonymises alike.
    const std::string character = "Anon" + std::to_string(i);
    // The suffix is always four digits, 1000 to 9999: for index 5, 37*5 % 9000 + 1000 = 1185,
    // giving ":Anon5.1185".
    const std::string account = ":Anon" + std::to_string(i) + "." + std::to_string(37 * i % 9000 + 1000);
    // The 3 covers the NUL after each of the three pieces; index 5 with subgroup "3" needs 5 + 11
    // + 1 + 3 = 20 bytes.
    const std::size_t needed = character.size() + account.size() + subgroup.size() + 3;
    if (needed > kNameSize) {
      return unexpected(LogError::container("anonymized name buffer for agent " + std::to_string(i) + " overflows " +
                                            std::to_string(kNameSize) + " bytes (" + std::to_string(needed) +
                                            " needed)"));
    }
    std::uint8_t buffer[kNameSize] = {};
    std::memcpy(buffer, character.data(), character.size());
    std::memcpy(buffer + character.size() + 1, account.data(), account.size());
    if (!subgroup.empty()) {
      std::memcpy(buffer + character.size() + account.size() + 2, subgroup.data(), subgroup.size());
    }
    std::memcpy(name, buffer, kNameSize);  // the subgroup is read from `name`, so build aside first
    ++rewritten;
  }

  if (len < skill_count_at + 4) {
    return unexpected(LogError::buffer_too_short(skill_count_at + 4, skill_count_at, len));
  }
  const std::uint64_t skill_count = read_u32(p + skill_count_at);
  const std::uint64_t events_at = skill_count_at + 4 + kSkillSize * skill_count;
  // Guild identifiers tie players to their guilds as surely as names do.
  for (std::uint64_t at = events_at; at + kEventSize <= len; at += kEventSize) {
    if (p[at + kStateChangeOffset] == kGuild) std::memset(p + at + kGuildIdOffset, 0, kGuildIdSize);
  }
  return rewritten;
}

}  // namespace tessar::evtc
