#include "analysis/support/support.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// A removal of every stack of a buff: the only removal that counts as a cleanse or a strip.
bool is_remove_all(const evtc::CombatEvent& e, bool new_encoding) {
  if (new_encoding) return e.is_statechange == kBuffRemoveAll;
  return e.is_statechange == 0 && e.is_activation == 0 && e.is_buff_remove == 1;
}

// A resurrect cast start, normal or quickened; cancels and ends are not a second resurrect.
bool is_resurrect_start(const evtc::CombatEvent& e, bool new_encoding) {
  if (e.skill_id != kResurrectSkillId) return false;
  if (new_encoding) return e.is_statechange == kCastStart;
  return e.is_statechange == 0 && (e.is_activation == 1 || e.is_activation == 2);
}

}  // namespace

void compute_support(const AnalysisInput& in, PlayerRecords players) {
  if (players.empty()) return;
  for (std::size_t i = 0; i < in.events.size(); ++i) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (is_remove_all(e, in.new_encoding)) {
      // A removal names the agent that lost the buff as source and the remover as destination.
      if (s.dst_player == kNoActor) continue;
      report::SupportOut& remover = players[s.dst_player].support;
      if (is_condition_skill(e.skill_id)) {
        if (s.src_player == s.dst_player) {
          ++remover.cleanses_self;
        } else if (s.src_player != kNoActor) {
          ++remover.cleanses;  // minions and other non-players do not count as cleansed allies
        }
      } else if (is_boon(e.skill_id) && s.src_enemy != kNoActor) {
        ++remover.strips;
        remover.strips_duration_ms += e.value > 0 ? std::uint64_t(e.value) : 0;
      }
    } else if (is_resurrect_start(e, in.new_encoding) && s.src_player != kNoActor) {
      ++players[s.src_player].support.resurrects;
    }
  }
}

}  // namespace tessar::analysis
