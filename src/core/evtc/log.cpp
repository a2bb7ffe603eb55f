#include "evtc/log.hpp"

#include <algorithm>
#include <cstring>

#include "util/bytes.hpp"

namespace tessar::evtc {

namespace {

constexpr std::uint64_t kHeaderSize = 16;
constexpr std::uint64_t kAgentSize = 96;
constexpr std::uint64_t kSkillSize = 68;

RawAgent read_agent(const std::uint8_t* p) {
  RawAgent a;
  a.addr = read_u64(p);
  a.profession = read_u32(p + 8);
  a.is_elite = read_u32(p + 12);
  for (std::size_t i = 0; i < a.attributes.size(); ++i) a.attributes[i] = read_u16(p + 16 + 2 * i);
  std::memcpy(a.name.data(), p + 28, a.name.size());
  return a;
}

}  // namespace

Expected<ParsedLog, LogError> parse_log(Bytes image) {
  const std::span<const std::uint8_t> raw(image);
  // Sizes are 64-bit throughout: the counts are 32-bit, so 96 * A alone can pass 4 GiB.
  const std::uint64_t len = raw.size();
  const std::uint8_t* p = raw.data();
  if (len < kHeaderSize) return unexpected(LogError::buffer_too_short(kHeaderSize, 0, len));
  if (std::memcmp(p, "EVTC", 4) != 0) return unexpected(LogError::bad_magic());

  ParsedLog log;
  log.build = decode_text_field(raw.subspan(4, 8));
  log.revision = p[12];
  log.species_id = read_u16(p + 13);
  if (log.revision != 1) return unexpected(LogError::unsupported_revision(log.revision));
  if (len < kHeaderSize + 4) return unexpected(LogError::buffer_too_short(kHeaderSize + 4, kHeaderSize, len));

  // Every table is sized only after its count has been checked against the bytes present, so a
  // corrupt count cannot ask for more memory than the image could fill.
  const std::uint64_t agent_count = read_u32(p + 16);
  const std::uint64_t agent_bytes = kAgentSize * agent_count;
  if (len - 20 < agent_bytes) return unexpected(LogError::buffer_too_short(agent_bytes, 0, len - 20));
  log.agents.reserve(agent_count);
  for (std::uint64_t i = 0; i < agent_count; ++i) log.agents.push_back(read_agent(p + 20 + kAgentSize * i));

  const std::uint64_t skill_count_at = 20 + agent_bytes;
  if (len < skill_count_at + 4) {
    return unexpected(LogError::buffer_too_short(skill_count_at + 4, skill_count_at, len));
  }
  const std::uint64_t skill_count = read_u32(p + skill_count_at);
  const std::uint64_t skills_at = skill_count_at + 4;
  const std::uint64_t skill_bytes = kSkillSize * skill_count;
  if (len - skills_at < skill_bytes) {
    return unexpected(LogError::buffer_too_short(skill_bytes, 0, len - skills_at));
  }
  log.skills.reserve(skill_count);
  for (std::uint64_t i = 0; i < skill_count; ++i) {
    const std::uint8_t* s = p + skills_at + kSkillSize * i;
    log.skills.push_back(RawSkill{read_u32(s), decode_text_field(std::span<const std::uint8_t>(s + 4, 64))});
  }

  // The record layout is the struct's, so the table is used where it lies once it is 8-byte
  // aligned: the skill table may leave it 4 bytes off, and moving it down over the already
  // decoded skills costs less than a second copy of the largest part of the log. A trailing
  // partial record is not an event.
  const std::uint64_t events_at = skills_at + skill_bytes;
  const std::uint64_t event_count = (len - events_at) / kEventSize;
  const std::uint64_t aligned_at = events_at & ~std::uint64_t(alignof(CombatEvent) - 1);
  std::uint8_t* table = image.data() + aligned_at;
  if (event_count > 0) std::memmove(table, image.data() + events_at, event_count * kEventSize);
  log.events = std::span<CombatEvent>(reinterpret_cast<CombatEvent*>(table), std::size_t(event_count));
  log.image = std::move(image);  // moving a vector keeps its buffer, so `events` stays valid

  // The search for missing agents and the state-change index read each block of the table
  // together, so the table crosses memory once; the repair only fills addresses, which the index
  // does not read.
  MissingAgents missing;
  constexpr std::size_t kBlock = 4096;
  for (std::size_t begin = 0; begin < log.events.size(); begin += kBlock) {
    const std::size_t end = std::min(log.events.size(), begin + kBlock);
    find_missing_agents(log.events, begin, end, missing);
    index_state_changes(log.events, begin, end, log.state_changes);
  }
  repair_events(log.agents, log.events, missing);
  log.guid_entries = collect_content_guids(log.events, log.state_changes);
  return log;
}

}  // namespace tessar::evtc
