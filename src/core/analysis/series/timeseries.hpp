// Per-second damage series of the players and their per-target damage rates.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// One bucket per started second of the fight, plus the one of the log start.
std::size_t series_length(std::uint64_t duration_ms);
// A hit counts in the bucket of the whole second it completes: the log start is bucket 0, the
// next 1000 ms are bucket 1. Returns n (past the last bucket) for hits to drop.
std::size_t series_bucket(std::uint64_t time, std::uint64_t log_start, std::size_t n);

// Fills each player's per_second and dps_targets: reads the blocks' countable damage events as the
// driver hands them out, then the minions' hits.
class PlayerSeriesPass {
 public:
  explicit PlayerSeriesPass(const AnalysisInput& in);
  ~PlayerSeriesPass();
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events);
  void finish(const AnalysisInput& in, PlayerRecords players);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessar::analysis
