// Who did what to a victim in the seconds before it went down: for an enemy's down, each
// player's damage, crowd control, boon strips and movement-impairing pressure; for a player's
// down, the same summed over everyone not on the player's side.
#include <algorithm>

#include "analysis/downs/downs.hpp"
#include "analysis/series/health.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// A victim counts as back at full health from 99 %; rounding in the health records keeps many
// agents just short of 100.
constexpr double kFullHealth = 99.0;
// The pressure that leads to a down starts a little before the victim leaves full health.
constexpr std::uint64_t kLeadMs = 2000;
// A later window of the same victim starts after this much time past its previous down, so the
// hits that finish a downed victim are not credited twice.
constexpr std::uint64_t kFloorAfterDownMs = 2100;
// Stability removals below two stacks are the boon running out, not a strip.
constexpr std::uint8_t kMinStabilityStrip = 2;

struct Down {
  std::uint64_t time;
  std::uint32_t victim_slot;  // index into the per-victim lists
  bool victim_is_player;
  std::uint32_t actor;  // player index or enemy index of the victim
};

// What an event can do to a victim, and which of its agents is the victim.
enum class Pressure { kNone, kHit, kStrip, kImpair };

Pressure pressure_of(const evtc::CombatEvent& e) {
  if (evtc::is_remove_all_any_encoding(e)) return evtc::is_boon(e.skill_id) ? Pressure::kStrip : Pressure::kNone;
  if (evtc::is_damage_event(e)) return e.result != kResultBreakbar ? Pressure::kHit : Pressure::kNone;
  // A single movement-impairing stack ending early names who caused it.
  if (e.is_statechange == 0 && e.is_buff_remove == kRemoveSingle && e.is_shields != 0) return Pressure::kImpair;
  return Pressure::kNone;
}

// Hits name the victim as destination; boon and stack removals name the agent losing them as
// source.
std::uint64_t victim_of(const evtc::CombatEvent& e, Pressure p) {
  return p == Pressure::kHit ? e.dst_agent : e.src_agent;
}

// An id named by an event must still belong to the agent it names at that moment; a stale or
// reused id means the record does not speak for that agent.
bool instance_holds(const evtc::InstanceHistory& history, std::uint16_t instance_id, std::uint64_t agent,
                    std::uint64_t time) {
  if (instance_id == 0) return true;
  const auto holder = history.resolve(instance_id, time);
  return holder && *holder == agent;
}

// The agent credited with an event: the named agent, or the master behind it when the master id
// resolves. None when the agent is missing or its own instance id contradicts it.
std::optional<std::uint64_t> credited_agent(const evtc::InstanceHistory& history, std::uint64_t agent,
                                            std::uint16_t instance_id, std::uint16_t master_id, std::uint64_t time) {
  if (agent == 0 || !instance_holds(history, instance_id, agent, time)) return std::nullopt;
  if (master_id != 0) {
    if (const auto master = history.resolve(master_id, time)) return *master;
  }
  return agent;
}

}  // namespace

ContributionDamage compute_contribution(const AnalysisInput& in, std::span<const std::uint32_t> down_events,
                                        PlayerRecords players) {
  const std::size_t n = players.size();
  ContributionDamage r{std::vector<std::map<std::uint64_t, std::uint64_t>>(n),
                       std::vector<std::map<std::uint32_t, std::uint64_t>>(n)};
  if (n == 0) return r;  // nobody to credit or to be downed
  const auto events = in.events;

  // Down list and the victims.
  std::vector<Down> downs;
  AddressIndex victim_slots;
  std::uint32_t victim_count = 0;
  // The sides of an event follow from its addresses alone, so an event whose victim side names no
  // player or enemy that went down cannot name a victim: the scan below skips it on the sides.
  // Indexed by actor index + 1, so that kNoActor reads the 0 in front.
  std::vector<std::uint8_t> player_downed(n + 1, 0), enemy_downed(in.actors.enemy_keys.size() + 1, 0);
  for (std::uint32_t i : down_events) {
    const evtc::CombatEvent& e = events[i];
    const EventSides& s = in.sides[i];
    bool is_player;
    std::uint32_t actor;
    if (s.dst_enemy != kNoActor) {
      is_player = false;
      actor = std::uint32_t(s.dst_enemy);
    } else if (s.dst_player != kNoActor) {
      is_player = true;
      actor = std::uint32_t(s.dst_player);
    } else {
      continue;  // not reached: down_events holds only downs of a player or an enemy
    }
    if (s.dst_player != kNoActor) player_downed[std::size_t(s.dst_player + 1)] = 1;
    if (s.dst_enemy != kNoActor) enemy_downed[std::size_t(s.dst_enemy + 1)] = 1;
    std::uint32_t slot;
    if (const std::uint32_t* known = victim_slots.find(e.dst_agent)) {
      slot = *known;
    } else {
      slot = victim_count++;
      victim_slots.set(e.dst_agent, slot);
    }
    downs.push_back(Down{e.time, slot, is_player, actor});
  }
  if (downs.empty()) return r;
  std::stable_sort(downs.begin(), downs.end(), [](const Down& a, const Down& b) { return a.time < b.time; });

  // One more scan gathers each victim's health track and the events that put pressure on it.
  // Only those events can fall into a window, so each victim keeps the indices of its own
  // events, stably sorted by time; a window is then two binary searches in that list, and the
  // window scans touch nothing else. The health updates are picked up on the way: read through
  // their index instead, they would cost a cache miss each on a large log.
  std::vector<HealthTrack> health(victim_count);
  auto downed = [&](std::int32_t player, std::int32_t enemy) {
    return (player_downed[std::size_t(player + 1)] | enemy_downed[std::size_t(enemy + 1)]) != 0;
  };
  std::vector<std::vector<std::uint32_t>> pressure(victim_count);
  std::vector<std::uint64_t> latest(victim_count, 0);    // time of each list's last entry
  std::vector<std::uint8_t> out_of_order(victim_count, 0);  // whether a list needs its sort
  for (std::size_t i = 0; i < events.size(); ++i) {
    const evtc::CombatEvent& e = events[i];
    const Pressure p = pressure_of(e);
    if (p == Pressure::kNone) {
      if (const auto sample = health_sample(e, {.drop_above_200 = true})) {
        if (const std::uint32_t* slot = victim_slots.find(e.src_agent)) health[*slot].samples.push_back(*sample);
      }
      continue;
    }
    // Every victim is a player or an enemy that went down; the side test spares most look-ups.
    const EventSides& s = in.sides[i];
    if (p == Pressure::kHit ? !downed(s.dst_player, s.dst_enemy) : !downed(s.src_player, s.src_enemy)) continue;
    if (const std::uint32_t* slot = victim_slots.find(victim_of(e, p))) {
      if (e.time < latest[*slot]) {
        out_of_order[*slot] = 1;
      } else {
        latest[*slot] = e.time;
      }
      pressure[*slot].push_back(std::uint32_t(i));
    }
  }
  for (auto& track : health) {
    sort_by_time(track);
    track.mark_full_health(kFullHealth);
  }
  auto earlier = [&](std::uint32_t a, std::uint32_t b) { return events[a].time < events[b].time; };
  for (std::uint32_t v = 0; v < victim_count; ++v) {
    if (out_of_order[v]) std::stable_sort(pressure[v].begin(), pressure[v].end(), earlier);
  }

  // One window's damage per player, flushed into the per-enemy map when the window ends; a
  // player that contributed anything gets an entry, even with no damage.
  std::vector<std::uint64_t> window_damage(n, 0);
  std::vector<std::uint32_t> touched;
  std::vector<bool> is_touched(n, false);
  std::vector<std::uint64_t> floors(victim_count, 0);

  for (const Down& down : downs) {
    const std::uint64_t t_down = down.time;
    const auto full = health[down.victim_slot].last_full_at_or_before(t_down);
    const std::uint64_t full_time = full ? *full : in.log_start;
    const std::uint64_t start =
        std::max({full_time >= kLeadMs ? full_time - kLeadMs : 0, in.log_start, floors[down.victim_slot]});
    floors[down.victim_slot] = t_down + kFloorAfterDownMs;
    if (start > t_down) continue;

    // Everything a contributor on the opposing side did goes to the player behind it (enemy
    // victim) or into the victim's downed-by record (player victim). Returns the record to add
    // to, and for an enemy victim sets the crediting player; null for a contributor that counts
    // for nobody.
    std::uint32_t credited_player = 0;
    auto credit = [&](std::uint64_t agent) -> report::Contribution* {
      if (down.victim_is_player) {
        if (in.actors.is_player(agent)) return nullptr;
        return &players[down.actor].downed_by;
      }
      if (in.actors.is_enemy(agent)) return nullptr;
      const std::uint32_t* p = in.actors.player(agent);
      if (p == nullptr) return nullptr;
      if (!is_touched[*p]) {
        is_touched[*p] = true;
        touched.push_back(*p);
      }
      credited_player = *p;
      return &players[*p].downs_contribution;
    };

    const auto& list = pressure[down.victim_slot];
    const auto first = std::lower_bound(list.begin(), list.end(), start,
                                        [&](std::uint32_t i, std::uint64_t t) { return events[i].time < t; });
    const auto last = std::upper_bound(first, list.end(), t_down,
                                       [&](std::uint64_t t, std::uint32_t i) { return t < events[i].time; });
    for (auto it = first; it != last; ++it) {
      const evtc::CombatEvent& e = events[*it];
      switch (pressure_of(e)) {
        case Pressure::kHit: {
          const bool cc = evtc::is_crowd_control(e, in.new_encoding);
          // A crowd-control record that the encoding does not count is neither control nor damage.
          if (!cc && e.result == kResultCrowdControl) break;
          const auto who = credited_agent(in.history, e.src_agent, e.src_instance_id, e.src_master_instance_id, e.time);
          if (!who) break;
          report::Contribution* c = credit(*who);
          if (c == nullptr) break;
          if (cc) {
            ++c->cc;
          } else {
            const std::uint64_t amount = evtc::damage_amount(e);
            c->damage += amount;
            if (!down.victim_is_player) {
              window_damage[credited_player] += amount;
              if (amount != 0) r.per_skill[credited_player][e.skill_id] += amount;
            }
          }
          break;
        }
        case Pressure::kStrip: {
          if (e.skill_id == evtc::kStabilityId && e.result < kMinStabilityStrip) break;
          // The remover is the destination.
          const auto who = credited_agent(in.history, e.dst_agent, e.dst_instance_id, e.dst_master_instance_id, e.time);
          if (!who) break;
          if (report::Contribution* c = credit(*who)) ++c->strips;
          break;
        }
        case Pressure::kImpair: {
          // A movement-impairing stack ending early on the victim: the upper half of
          // overstack_value names who caused it, the lower half the amount.
          const auto who = in.history.resolve(std::uint16_t(e.overstack_value >> 16), e.time);
          if (!who) break;
          if (report::Contribution* c = credit(*who)) c->movement_impairing += e.overstack_value & 0xFFFFu;
          break;
        }
        case Pressure::kNone:
          break;
      }
    }

    if (!down.victim_is_player) {
      const std::uint64_t enemy_key = in.actors.enemy_keys[down.actor];
      for (std::uint32_t p : touched) {
        r.per_enemy[p][enemy_key] += window_damage[p];
        window_damage[p] = 0;
        is_touched[p] = false;
      }
      touched.clear();
    }
  }
  return r;
}

}  // namespace tessar::analysis
