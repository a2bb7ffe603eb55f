#include "analysis/warnings.hpp"

namespace tessar::analysis {

// A new-encoding log without buff events most likely came from a recorder that did not write the
// new buff records, so the boon and support figures are missing rather than zero.
std::vector<std::string> build_warnings(const std::string& build, bool new_encoding, bool boon_events,
                                        bool healing_present) {
  std::vector<std::string> warnings;
  if (new_encoding && !boon_events) {
    warnings.push_back("no buff events found in this post-2026-05-01 log (build " + build +
                       "); boon/support metrics will read zero");
  }
  if (!healing_present) warnings.push_back("healing extension not present in this log");
  return warnings;
}

}  // namespace tessar::analysis
