// STUB: the actors/driver helper replaces this file.
#include "analysis/warnings.hpp"

namespace tessar::analysis {

bool healing_extension_present(std::span<const evtc::CombatEvent>) { return true; }

std::vector<std::string> build_warnings(const std::string&, bool, std::size_t, bool) { return {}; }

}  // namespace tessar::analysis
