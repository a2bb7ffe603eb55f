/*
 * Gathers the replay's per-record event bounds and the players' activity from events whose sides
 * are already resolved. Construct once over the whole table, check sides_agree, call scan for each
 * block range in order, then call finish once on the moved-from scan. The constructor fixes the
 * record layout that both add and record_of rely on.
 */
#include "analysis/replay/replay_events.hpp"

#include "util/address_index.hpp"

namespace tessar::analysis {

ReplayEventScan::ReplayEventScan(const wvw::FightContext& context, std::span<const evtc::CombatEvent> events)
    : window_(evtc::time_window(events)),
      log_start_(events.empty() ? 0 : std::int64_t(events.front().time)),
      activity_(context.players.size(), events) {
  std::int32_t next = std::int32_t(context.players.size());
  // Enemy players take record numbers after the players, in context order. For example, 3 players
  // and others [player, non-player, player] give 3, kNoActor, 4, so bounds_ holds 5 records.
  for (const auto& o : context.others) enemy_record_.push_back(o.is_player ? next++ : kNoActor);
  bounds_.resize(std::size_t(next));
}

bool ReplayEventScan::sides_agree(const wvw::FightContext& context) {
  const auto each_address_once = [](const auto& actors) {
    AddressIndex owner;
    for (std::uint32_t i = 0; i < actors.size(); ++i) {
      for (std::uint64_t a : actors[i].addresses) {
        // An address is rejected only when a different actor index already owns it. The same actor
        // repeating an address passes.
        if (const std::uint32_t* k = owner.find(a); k && *k != i) return false;
        owner.set(a, i);
      }
    }
    return true;
  };
  return each_address_once(context.players) && each_address_once(context.others);
}

void ReplayEventScan::scan(std::span<const evtc::CombatEvent> events, std::span<const EventSides> sides,
                           std::size_t begin, std::size_t end) {
  for (std::size_t i = begin; i < end; ++i) {
    const EventSides& s = sides[i];
    // The record look-ups are deferred as lambdas, so add resolves an agent only when the event's
    // kind names it.
    add(events[i], s.src_player, [&] { return record_of(s.src_player, s.src_enemy); },
        [&] { return record_of(s.dst_player, s.dst_enemy); });
    if (evtc::is_downing_hit(events[i])) add_downing_hit(s.dst_player, events[i]);
  }
}

ReplayEvents ReplayEventScan::finish() && { return {std::move(bounds_), activity_.finish()}; }

}  // namespace tessar::analysis
