// Defenses: everything that reached a player (hits by outcome and kind, barrier, breakbar, crowd
// control), the player's dodges and the boons enemies stripped from the player.
#include <optional>

#include "analysis/damage/damage.hpp"
#include "evtc/classify.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

std::uint64_t floored(std::int32_t v) { return v > 0 ? std::uint64_t(v) : 0; }

void add_incoming(report::Defenses& d, const evtc::HitClass& c) {
  switch (c.outcome) {
    case evtc::HitOutcome::none: return;
    case evtc::HitOutcome::blocked: d.blocked_count += 1; return;
    case evtc::HitOutcome::evaded: d.evaded_count += 1; return;
    case evtc::HitOutcome::interrupted: d.interrupted_count += 1; return;
    case evtc::HitOutcome::invulnerable: d.invulned_count += 1; return;
    case evtc::HitOutcome::missed: d.missed_count += 1; return;
    case evtc::HitOutcome::hit: break;
  }
  switch (c.kind) {
    case evtc::HitKind::strike:
      d.strike_count += 1;
      d.strike_damage += c.amount;
      d.power_count += 1;
      d.power_damage += c.amount;
      break;
    case evtc::HitKind::condition:
      d.condition_count += 1;
      d.condition_damage += c.amount;
      break;
    case evtc::HitKind::life_leech:
      d.life_leech_count += 1;
      d.life_leech_damage += c.amount;
      d.power_count += 1;
      d.power_damage += c.amount;
      break;
    case evtc::HitKind::other_power:
      d.power_count += 1;
      d.power_damage += c.amount;
      break;
  }
  if (c.shield > 0) {
    d.barrier_count += 1;
    d.barrier_damage += c.shield;
  }
}

void add_received_cc(const AnalysisInput& in, const evtc::CombatEvent& e, const EventSides& s, PlayerRecords players) {
  if (evtc::is_crowd_control(e, in.new_encoding) && s.dst_player != kNoActor) {
    players[s.dst_player].defenses.received_cc_count += 1;
    players[s.dst_player].defenses.received_cc_duration_ms += floored(e.value);
  }
}

// Agent addresses of the log's agent table: a boon's remover must be one of them.
AddressIndex agent_table(const evtc::ParsedLog& log) {
  AddressIndex agents;
  for (const evtc::RawAgent& a : log.agents) agents.set(a.addr, 0);
  return agents;
}

}  // namespace

void DefensesPass::scan(const AnalysisInput& in, const BlockEvents& block, PlayerRecords players) {
  for (const std::uint32_t i : block.damage) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (e.result == kResultCrowdControl) {
      // A crowd-control record is never an incoming hit, whether or not the encoding counts it.
      add_received_cc(in, e, s, players);
    } else if (evtc::is_breakbar(e)) {
      if (s.dst_player != kNoActor) {
        players[s.dst_player].defenses.breakbar_count += 1;
        players[s.dst_player].defenses.breakbar_damage += floored(e.value);
      }
      if (e.iff != 0) {
        if (auto attacker = attacker_of(e, s, in.actors, in.history)) players[*attacker].breakbar_dealt += floored(e.value);
      }
    } else if (s.dst_player != kNoActor) {
      add_incoming(players[s.dst_player].defenses, evtc::classify_hit(e, in.new_encoding));
    }
  }

  // Dodges and boon removals are no damage events; crowd control counts on other combat records
  // as well.
  for (const std::uint32_t i : block.other) {
    const evtc::CombatEvent& e = in.events[i];
    const EventSides& s = in.sides[i];
    if (e.result == kResultCrowdControl) add_received_cc(in, e, s, players);
    if (e.skill_id == evtc::kDodgeSkillId && evtc::is_cast_start(e, in.new_encoding)) {
      if (s.src_player != kNoActor) players[s.src_player].defenses.dodge_count += 1;
    }

    // Boon strips taken: src_agent lost the boon, dst_agent (or its master) removed it.
    if (evtc::is_boon_removal(e, in.new_encoding)) {
      if (s.src_player == kNoActor) continue;
      const auto victim = std::uint32_t(s.src_player);
      std::uint64_t remover = e.dst_agent;
      if (e.dst_master_instance_id != 0) {
        if (auto master = in.history.resolve(e.dst_master_instance_id, e.time)) remover = *master;
      }
      if (!agents_) agents_ = agent_table(in.log);
      if (!agents_->contains(remover)) continue;
      const std::uint32_t* remover_player = in.actors.player(remover);
      const std::uint64_t remover_key = remover_player ? in.actors.player_keys[*remover_player] : remover;
      if (remover_key == in.actors.player_keys[victim]) continue;  // the player's own skill
      players[victim].defenses.boon_strips_taken += 1;
      players[victim].defenses.boon_strips_taken_duration_ms += floored(e.value);
    }
  }
}

}  // namespace tessar::analysis
