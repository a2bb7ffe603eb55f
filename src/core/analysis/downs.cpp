// STUB: the downs helper replaces this file.
#include "analysis/downs.hpp"

namespace tessar::analysis {

// Each of the four lists holds one zero per player key, so indexing any of them by player index
// stays in range.
DownsResult compute_downs(const AnalysisInput& in) {
  const std::size_t n = in.actors.player_keys.size();
  return DownsResult{std::vector<std::uint32_t>(n), std::vector<std::uint32_t>(n), std::vector<std::uint32_t>(n),
                     std::vector<std::uint32_t>(n)};
}
// Sized like compute_downs: default contribution records and an empty damage map for every player
// key.
ContributionResult compute_contribution(const AnalysisInput& in) {
  const std::size_t n = in.actors.player_keys.size();
  return ContributionResult{std::vector<report::Contribution>(n), std::vector<report::Contribution>(n),
                            std::vector<std::map<std::uint64_t, std::uint64_t>>(n)};
}

// Leaves per_target unchanged.
void add_contribution_damage(std::vector<report::TargetStats>&, const std::map<std::uint64_t, std::uint64_t>&) {}

}  // namespace tessar::analysis
