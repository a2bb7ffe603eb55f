#include "analysis/driver.hpp"

namespace tessar::analysis {

namespace {

// One bucket per whole second of the fight plus one for the part-second at the end, so an
// event at exactly the last millisecond still has a bucket.
SquadTimeline empty_squad_timeline(std::uint64_t duration_ms) {
  const std::size_t buckets = static_cast<std::size_t>(duration_ms / 1000 + 1);
  SquadTimeline t;
  t.resolution_ms = 1000;
  t.squad_damage.assign(buckets, 0);
  t.cc_applied.assign(buckets, 0);
  t.downs.assign(buckets, 0);
  return t;
}

// The EI mapping identifies actors by the instance id under which they first appeared.
std::map<std::uint64_t, std::uint16_t> actor_instance_ids(const wvw::FightContext& context,
                                                          const InstanceHistory& history) {
  std::map<std::uint64_t, std::uint16_t> ids;
  auto add = [&](std::uint64_t key) {
    if (auto seen = history.first_seen(key)) ids.emplace(key, seen->instance_id);
  };
  for (const auto& p : context.players) add(p.agent_addr);
  for (const auto& o : context.others) add(o.id);
  return ids;
}

}  // namespace

AnalysisResult analyse(const evtc::ParsedLog& log, const wvw::FightContext& context, const InstanceHistory& history) {
  AnalysisResult result;
  result.timeline = empty_squad_timeline(context.duration_ms);

  // Skill ids used by the skill damage tables and rotations join this set as those passes land.
  const std::set<std::uint32_t> used_skill_ids;
  result.skill_map = build_skill_map(log.skills, used_skill_ids);
  result.actor_instance_ids = actor_instance_ids(context, history);
  return result;
}

}  // namespace tessar::analysis
