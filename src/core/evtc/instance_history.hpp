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

  // Per instance id, where its entries begin in entries_, and after the last id the end of them
  // all (65537 values, empty until built): an id's entries end where the next id's begin. The
  // lists lie one after another in id order, so a look-up reads two neighbouring offsets and
  // then the entries, nothing in between (resolving runs per event in several passes, mostly
  // missing the cache). Offsets fit 32 bits: 2^32 entries of 16 bytes would not fit in memory.
  std::vector<std::uint32_t> starts_;
  std::vector<Entry> entries_;
  std::vector<AgentFirstSeen> first_seen_;  // sorted by agent, one entry per agent
};

}  // namespace tessar::analysis
