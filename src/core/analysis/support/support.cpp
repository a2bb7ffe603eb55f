/*
 * Counts cleanses, boon strips and resurrect casts from a block's non-damage events into each
 * player's support figures.
 */
#include "analysis/support/support.hpp"

namespace tessar::analysis {

void compute_support(const AnalysisInput& in, std::span<const std::uint32_t> other_events, PlayerRecords players) {
  if (players.empty()) return;
  for (const std::uint32_t i : other_events) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    // The three tests are tried in order, so an event that passes one is not looked at by the
    // next.
    if (evtc::is_cleanse(e, in.new_encoding)) {
      if (s.dst_player == kNoActor) continue;
      // Cleanses and strips are credited to the event's destination player, not its source.
      report::SupportOut& remover = players[s.dst_player].support;
      if (s.src_player == s.dst_player) {
        ++remover.cleanses_self;
      } else if (s.src_player != kNoActor) {
        ++remover.cleanses;  // minions and other non-players do not count as cleansed allies
      }
    } else if (evtc::is_boon_removal(e, in.new_encoding)) {
      // A strip counts only when its source is an enemy; a non-positive duration adds nothing.
      if (s.dst_player == kNoActor || s.src_enemy == kNoActor) continue;
      report::SupportOut& remover = players[s.dst_player].support;
      ++remover.strips;
      remover.strips_duration_ms += e.value > 0 ? std::uint64_t(e.value) : 0;
    } else if (e.skill_id == evtc::kResurrectSkillId && evtc::is_cast_start(e, in.new_encoding) &&
               s.src_player != kNoActor) {
      // Normal or quickened; cancels and ends are not a second resurrect.
      ++players[s.src_player].support.resurrects;
    }
  }
}

}  // namespace tessar::analysis
