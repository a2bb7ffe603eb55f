/*
 * Gives the instance history a build that returns an empty history, and look-ups that return no
 * value for any instance id, time or actor key.
 */
#include "analysis/instance_history.hpp"

namespace tessar::analysis {

// STUB
InstanceHistory InstanceHistory::build(std::span<const evtc::CombatEvent>) { return {}; }
std::optional<std::uint64_t> InstanceHistory::resolve(std::uint16_t, std::uint64_t) const { return std::nullopt; }
std::optional<InstanceHistory::FirstSeen> InstanceHistory::first_seen(std::uint64_t) const { return std::nullopt; }

}  // namespace tessar::analysis
