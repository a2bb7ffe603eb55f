// STUB: the series helper replaces this file.
#include "analysis/timeseries.hpp"

namespace tessar::analysis {

SeriesResult compute_player_series(const AnalysisInput& in) {
  const std::size_t n = in.actors.player_keys.size();
  return SeriesResult{std::vector<report::PerSecond>(n), std::vector<std::vector<report::DpsTarget>>(n)};
}

}  // namespace tessar::analysis
