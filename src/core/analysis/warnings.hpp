// The two texts that tell a caller why some figures of a log read zero.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace tessar::analysis {

// `buff_event_count` is the size of the boons' buff event list; `healing_present` is the healing
// pass's finding whether the log carries the healing add-on's records.
std::vector<std::string> build_warnings(const std::string& build, bool new_encoding, std::size_t buff_event_count,
                                        bool healing_present);

}  // namespace tessar::analysis
