// Casts reconstructed from activation events, and the aftercast summary drawn from them.
#pragma once
#include <cstdint>
#include <vector>

#include "analysis/input.hpp"
#include "report/records.hpp"

namespace tessar::analysis {

// Gathers the players' activation events block by block; finish() pairs them into casts.
class RotationPass {
 public:
  // Casts are no damage events: reads a block's other events (positions in the event table).
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> other_events);
  // Per player index: the skills it cast in ascending id, each with its casts in start order.
  std::vector<std::vector<report::RotationSkill>> finish(const AnalysisInput& in);

  struct Activation {
    std::uint32_t player;
    std::uint32_t skill_id;
    std::int64_t time;    // from the log start
    std::int64_t value;   // expected duration on a start, measured duration on an end
    std::int64_t scaled;  // the same scaled by the cast speed
    std::uint8_t kind;    // is_activation
    bool is_end;
  };

 private:
  std::vector<Activation> acts_;  // in event order
};

report::Aftercast aftercast_of(const std::vector<report::RotationSkill>& rotation);

}  // namespace tessar::analysis
