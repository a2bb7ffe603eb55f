// What each player's minions (pets, clones, turrets, summons) took, per minion and skill: the
// source of the minion records of the EI document.
#pragma once
#include <array>
#include <compare>
#include <cstdint>
#include <map>
#include <string>

#include "analysis/actors/actors.hpp"
#include "evtc/classify.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"

namespace tessar::analysis {

// Hits of one kind that connected: their amount, its extremes and their number.
struct MinionHitKindStats {
  std::uint64_t total = 0;
  std::uint64_t min = 0;  // set by the first hit
  std::uint64_t max = 0;
  std::uint32_t hits = 0;
};

// What one skill did to one kind of minion.
struct MinionSkillStats {
  std::uint32_t hits = 0;  // every event except interrupts, killing blows and downs by direct hits
  bool indirect = false;   // a buff (condition tick) event was seen
  std::array<MinionHitKindStats, 4> kinds;  // indexed by evtc::HitKind
  std::uint32_t glances = 0;
  std::uint32_t blocked = 0;
  std::uint32_t evaded = 0;
  std::uint32_t interrupted = 0;
  std::uint32_t invulnerable = 0;
  std::uint32_t missed = 0;

  const MinionHitKindStats& kind(evtc::HitKind k) const { return kinds[std::size_t(k)]; }
};

// Minions are told apart by owner and name: one player's three clones of one name are one entry.
struct MinionKey {
  std::uint64_t master;  // player actor key
  std::string name;      // the minion agent's character name
  auto operator<=>(const MinionKey&) const = default;
};

struct MinionSkillKey {
  std::uint32_t species;  // the minion agent's profession code (its species id)
  std::uint32_t skill_id;
  auto operator<=>(const MinionSkillKey&) const = default;
};

using MinionSkills = std::map<MinionSkillKey, MinionSkillStats>;
using MinionSummary = std::map<MinionKey, MinionSkills>;

// `history` is built from the log's events by the same rules as the driver's; the EI path builds
// its own copy rather than keeping the driver's alive.
MinionSummary summarize_minions(const evtc::ParsedLog& log, const ActorLookups& actors,
                                const evtc::InstanceHistory& history);

}  // namespace tessar::analysis
