#include "wvw/fight_context.hpp"

namespace tessar::wvw {

// STUB
std::uint64_t fight_duration_ms(std::span<const evtc::CombatEvent> events) {
  if (events.empty() || events.back().time < events.front().time) return 0;
  return events.back().time - events.front().time;
}

FightContext build_fight_context(const evtc::ParsedLog& log, const analysis::InstanceHistory&) {
  FightContext c;
  c.build = log.build;
  c.revision = log.revision;
  c.duration_ms = fight_duration_ms(log.events);
  return c;
}

}  // namespace tessar::wvw
