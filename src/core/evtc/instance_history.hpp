// Which agent held each 16-bit instance id from when, to resolve master instance ids.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "evtc/event.hpp"

namespace tessar::evtc {

class InstanceHistory {
 public:
  struct Entry {
    std::uint64_t time;
    std::uint64_t agent;
  };
  struct FirstSeen {
    std::uint64_t time;
    std::uint16_t instance_id;
  };

  static InstanceHistory build(std::span<const CombatEvent> events);

  // The agent of the last entry of `instance_id` at or before `time`.
  std::optional<std::uint64_t> resolve(std::uint16_t instance_id, std::uint64_t time) const;
  // The earliest (time, instance id) under which `agent` was seen.
  std::optional<FirstSeen> first_seen(std::uint64_t agent) const;

 private:
  struct AgentFirstSeen {
    std::uint64_t agent;
    FirstSeen seen;
  };

  static constexpr std::uint32_t kUnused = 0xffffffffu;
  const std::vector<Entry>* list_of(std::uint16_t instance_id) const {
    const std::uint32_t slot = slot_of_[instance_id];
    return slot == kUnused ? nullptr : &lists_[slot];
  }

  // A list only for the ids that occur: a log uses a few hundred of the 65536, and a small log
  // should not pay for the rest.
  std::vector<std::uint32_t> slot_of_;      // instance id -> position in lists_, or kUnused
  std::vector<std::vector<Entry>> lists_;   // in order of the ids' first appearance
  std::vector<AgentFirstSeen> first_seen_;  // sorted by agent, one entry per agent
};

}  // namespace tessar::analysis
