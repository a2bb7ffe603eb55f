// The two texts that tell a caller why some figures of a log read zero.
#pragma once
#include <string>
#include <vector>

namespace tessar::analysis {

// `boon_events` says whether the log has any boon buff event; `healing_present` is the healing
// pass's finding whether the log carries the healing add-on's records.
std::vector<std::string> build_warnings(const std::string& build, bool new_encoding, bool boon_events,
                                        bool healing_present);

}  // namespace tessar::analysis
