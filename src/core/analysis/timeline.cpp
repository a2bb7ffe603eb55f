// STUB: the series helper replaces this file (bucket counting).
#include "analysis/timeline.hpp"

namespace tessar::analysis {

SquadTimeline build_squad_timeline(const AnalysisInput& in) {
  const std::size_t buckets = std::size_t(in.duration_ms / 1000 + 1);
  SquadTimeline t;
  t.squad_damage.assign(buckets, 0);
  t.cc_applied.assign(buckets, 0);
  t.downs.assign(buckets, 0);
  return t;
}

}  // namespace tessar::analysis
