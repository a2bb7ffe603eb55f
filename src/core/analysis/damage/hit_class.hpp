// How one damage event landed: the outcome, the kind of damage, its amount and the part of it
// that barrier absorbed. Direct hits and buff damage read their codes differently, and buff
// damage reads them differently again in the new event encoding.
#pragma once
#include <cstdint>

#include "evtc/event.hpp"

namespace tessar::analysis {

enum class HitOutcome : std::uint8_t { none, hit, blocked, evaded, interrupted, invulnerable, missed };
enum class HitKind : std::uint8_t { strike, condition, life_leech, other_power };

struct HitClass {
  HitOutcome outcome = HitOutcome::none;
  HitKind kind = HitKind::strike;  // meaningful only for HitOutcome::hit
  std::uint64_t amount = 0;
  std::uint64_t shield = 0;  // absorbed by barrier
};

HitClass classify_hit(const evtc::CombatEvent& e, bool new_encoding);

// A player's own hit that connected, as the hit statistics and the per-target records count it.
struct OwnHit {
  bool direct = false;  // a direct hit rather than buff damage
  bool critical = false;
  bool glancing = false;
  bool life_leech = false;
  bool against_downed = false;
};

// False when the event is not a connected hit (a miss, a block, a buff application, ...).
bool own_hit(const evtc::CombatEvent& e, bool new_encoding, OwnHit& out);

// The damage events that the per-skill outcome distributions count: connected hits and every
// kind of failed hit.
bool is_distribution_hit(const evtc::CombatEvent& e, bool new_encoding);

}  // namespace tessar::analysis
