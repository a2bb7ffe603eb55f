// Which enemies fought the squad, and how much damage each dealt to it.
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <vector>

#include "analysis/damage/damage.hpp"
#include "analysis/input.hpp"
#include "util/address_index.hpp"

namespace tessar::analysis {

struct Engagement {
  std::set<std::uint64_t> engaged_enemies;                     // enemy actor keys
  std::map<std::uint64_t, std::uint64_t> enemy_damage_to_squad;  // enemy actor key -> damage
};

class EngagementPass {
 public:
  explicit EngagementPass(const AnalysisInput& in) : engaged_(in.actors.enemy_keys.size(), false) {}
  void scan(const AnalysisInput& in, std::span<const std::uint32_t> damage_events);
  // Reads the players' damage per enemy, so it runs after the damage pass's finish.
  Engagement finish(const AnalysisInput& in, std::span<const report::PlayerOut> players);

 private:
  // One damaging source of the enemy side, before it is credited to its owner.
  struct SourceSum {
    std::uint64_t agent;
    std::uint64_t damage = 0;
    std::uint16_t master_id = 0;  // from the source's first hit that names a master
    std::uint64_t master_time = 0;
  };

  std::vector<bool> engaged_;  // per enemy index, from the events
  // Sources that hurt the squad are summed per agent first: a pet's damage belongs to its master,
  // which is only known once the source's master instance id is resolved.
  AddressIndex source_index_;
  std::vector<SourceSum> sources_;
};

}  // namespace tessar::analysis
