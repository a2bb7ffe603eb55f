// The squad timeline: squad damage, crowd control and enemy downs per second of the fight.
#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/input.hpp"

namespace tessar::analysis {

class TimelinePass {
 public:
  explicit TimelinePass(const AnalysisInput& in);
  void scan(const AnalysisInput& in, EventRange range);
  // Adds the minions' hits.
  report::Timeline finish(const AnalysisInput& in);

 private:
  // The second of a time, counted in whole seconds from the log start (unlike the player series,
  // which round up); n_ for a time past the last second.
  std::size_t bucket(const AnalysisInput& in, std::uint64_t time) const {
    if (time <= in.log_start) return 0;
    const std::uint64_t b = (time - in.log_start) / 1000;
    return b < n_ ? std::size_t(b) : n_;
  }

  std::size_t n_;
  report::Timeline timeline_;
};

}  // namespace tessar::analysis
