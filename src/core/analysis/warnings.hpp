// The two texts that tell a caller why some figures of a log read zero.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "evtc/event.hpp"

namespace tessar::analysis {

// Whether the log carries the healing add-on's records.
bool healing_extension_present(std::span<const evtc::CombatEvent> events);

std::vector<std::string> build_warnings(const std::string& build, bool new_encoding, std::size_t buff_event_count,
                                        bool healing_present);

}  // namespace tessar::analysis
