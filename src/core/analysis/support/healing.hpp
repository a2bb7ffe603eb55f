// Outgoing healing and barrier, read from the healing add-on's records when the log has them.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/input.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/event.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// The value the healing add-on writes into its own records to mark them as its own.
inline constexpr std::uint32_t kHealingSignature = 0x9C9B3C99u;

// One heal or barrier event, credited to the player who cast it.
struct HealRecord {
  std::int64_t time;
  std::uint64_t healer;         // the healer's player actor key
  std::uint64_t target;         // the target's player actor key, or its agent address for a non-player
  std::uint64_t amount;         // positive
  std::uint32_t skill_id;
  std::uint32_t healer_index;   // player index of `healer`
  std::int32_t target_index;    // player index of `target`, kNoActor for a non-player
  bool direct;                  // not a heal over time
  bool barrier;                 // barrier rather than healing
  bool downed;                  // healing onto a downed target
};

// The healing add-on's records of a log, attributed to players.
struct HealRecords {
  bool present = false;             // the log carries the add-on's records
  std::vector<HealRecord> records;  // every heal and barrier event, in log order; empty without the add-on
};

HealRecords collect_heal_records(const AnalysisInput& in);

// Fills each player's healing block when the log carries the add-on's records.
void compute_healing(const HealRecords& heals, PlayerRecords players);

}  // namespace tessar::analysis
