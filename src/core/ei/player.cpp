// The EI player objects: one per player of the Report, at the same position.
#include <algorithm>
#include <map>
#include <optional>
#include <string>

#include "ei/damage_mods.hpp"
#include "ei/mapping.hpp"
#include "ei/number_forms.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::ei {

using json::Array;
using json::Object;
using json::Value;
using report::PlayerOut;

namespace {

// Breakbar damage goes through tenths while damage and dps go through count and rounded; the
// single object is wrapped by one_phase like the other sections of this file.
Value dps_all(const PlayerOut& p) {
  Object o;
  o.set("breakbarDamage", tenths(p.breakbar_dealt));
  o.set("damage", count(p.damage.total));
  o.set("dps", rounded(p.damage.dps));
  return one_phase(std::move(o));
}

// The keys named "Rate" hold counts, as the layout has it.
Value stats_all(const PlayerOut& p) {
  // h is a reference into the player's hit statistics; the crowd control, downs, kills and
  // aftercast keys read other parts of p.
  const report::HitStats& h = p.hit_stats;
  Object o;
  o.set("againstDownedCount", count(h.against_downed_count));
  o.set("againstDownedDamage", count(h.against_downed_damage));
  o.set("againstMovingRate", count(h.moving_count));
  o.set("appliedCrowdControl", count(p.cc.applied_total));
  o.set("appliedCrowdControlDuration", count(p.cc.applied_duration_ms));
  o.set("connectedConditionAbove90HPCount", count(h.above90_condition_count));
  o.set("connectedConditionAbove90HPDamage", count(h.above90_condition_damage));
  o.set("connectedConditionCount", count(h.condition_count));
  o.set("connectedConditionDamage", count(h.condition_damage));
  o.set("connectedDamageCount", count(h.connected_count));
  o.set("connectedDirectDamageCount", count(h.direct_count));
  o.set("connectedDirectDmg", count(h.direct_damage));
  o.set("connectedDmg", count(h.connected_damage));
  o.set("connectedLifeLeechCount", count(h.life_leech_count));
  o.set("connectedLifeLeechDamage", count(h.life_leech_damage));
  o.set("connectedPowerAbove90HPCount", count(h.above90_power_count));
  o.set("connectedPowerAbove90HPDamage", count(h.above90_power_damage));
  o.set("critableDirectDamageCount", count(h.critable_direct_count));
  o.set("criticalDmg", count(h.crit_damage));
  o.set("criticalRate", count(h.crit_count));
  o.set("downContribution", count(p.downs_contribution.damage));
  o.set("downed", count(p.downs_dealt));
  o.set("flankingRate", count(h.flank_count));
  o.set("glanceRate", count(h.glance_count));
  o.set("killed", count(p.kills_dealt));
  o.set("saved", count(p.aftercast.saved_count));
  // Aftercast times are kept in milliseconds and go through seconds, while the saved and wasted
  // counts next to them stay plain counts.
  o.set("timeSaved", seconds(p.aftercast.saved_ms));
  o.set("timeWasted", seconds(p.aftercast.wasted_ms));
  o.set("wasted", count(p.aftercast.wasted_count));
  return one_phase(std::move(o));
}

// Damage to each target; with the skill_damage flag also the per-target connection record.
Value stats_targets(const PlayerOut& p, const Mapping& m) {
  // The lambda builds one target's entry; when p.per_target is absent the entry holds totalDmg
  // alone.
  return per_target(m, [&](const report::Enemy& t) {
    Object o;
    if (p.per_target) {
      const report::TargetStats* s = find_enemy(*p.per_target, t.id);
      // A target with no record of its own reads a default-built TargetStats, so all seven keys
      // are written whenever p.per_target exists; s never outlives this call of the lambda, where
      // zero lives.
      const report::TargetStats zero;
      if (!s) s = &zero;
      o.set("againstDownedCount", count(s->against_downed_count));
      o.set("connectedDamageCount", count(s->connected_hits));
      o.set("connectedDmg", count(s->connected_damage));
      o.set("downContribution", count(s->downs_contribution_damage));
      o.set("downed", count(s->downed));
      o.set("interrupts", count(s->interrupts));
      o.set("killed", count(s->killed));
    }
    // Last: the keys are set in their order.
    const report::EnemyDamage* d = find_enemy(p.damage.per_enemy, t.id);
    // A target missing from the player's per-enemy damage still gets the key, with 0.
    o.set("totalDmg", count(d ? d->total : 0));
    return one_phase(std::move(o));
  });
}

// Most values come from p.defenses, but damage taken, deaths and downs are read from p itself; the
// strip duration is made a signed 64-bit value before seconds.
Value defenses(const PlayerOut& p) {
  const report::Defenses& d = p.defenses;
  Object o;
  o.set("blockedCount", count(d.blocked_count));
  o.set("boonStrips", count(d.boon_strips_taken));
  o.set("boonStripsTime", seconds(std::int64_t(d.boon_strips_taken_duration_ms)));
  o.set("breakbarDamageTaken", tenths(d.breakbar_damage));
  o.set("breakbarDamageTakenCount", count(d.breakbar_count));
  o.set("conditionDamageTaken", count(d.condition_damage));
  o.set("conditionDamageTakenCount", count(d.condition_count));
  o.set("damageBarrier", count(d.barrier_damage));
  o.set("damageBarrierCount", count(d.barrier_count));
  o.set("damageTaken", count(p.damage_taken));
  o.set("deadCount", count(p.deaths));
  o.set("dodgeCount", count(d.dodge_count));
  o.set("downCount", count(p.downs_taken));
  o.set("evadedCount", count(d.evaded_count));
  o.set("interruptedCount", count(d.interrupted_count));
  o.set("invulnedCount", count(d.invulned_count));
  o.set("lifeLeechDamageTaken", count(d.life_leech_damage));
  o.set("lifeLeechDamageTakenCount", count(d.life_leech_count));
  o.set("missedCount", count(d.missed_count));
  o.set("powerDamageTaken", count(d.power_damage));
  o.set("powerDamageTakenCount", count(d.power_count));
  o.set("receivedCrowdControl", count(d.received_cc_count));
  o.set("receivedCrowdControlDuration", count(d.received_cc_duration_ms));
  o.set("strikeDamageTaken", count(d.strike_damage));
  o.set("strikeDamageTakenCount", count(d.strike_count));
  return one_phase(std::move(o));
}

// The removed stun time is divided by 1000.0 in floating point, so 1500 ms becomes 1.5 rather than
// a truncated 1; the strip time goes through seconds as in defenses.
Value support(const PlayerOut& p) {
  Object o;
  o.set("boonStrips", count(p.support.strips));
  o.set("boonStripsTime", seconds(std::int64_t(p.support.strips_duration_ms)));
  o.set("condiCleanse", count(p.support.cleanses));
  o.set("condiCleanseSelf", count(p.support.cleanses_self));
  o.set("removedStunDuration", float_number(double(p.cc.removed_stun_duration_ms) / 1000.0));
  o.set("resurrects", count(p.support.resurrects));
  o.set("stunBreak", count(p.cc.stun_breaks));
  return one_phase(std::move(o));
}

// One element per entry of p.boons, in that order; generated holds a single key, the character
// name, with the boon's self generation.
Value buff_uptimes(const PlayerOut& p, const Mapping& m) {
  const auto& states = m.supplements.boon_states;
  return array_of(p.boons, [&](const report::BoonOut& b) {
    Object generated;
    generated.set(p.character, float_number(b.generation.self_pct));
    Object data;
    data.set("generated", std::move(generated));
    // With avg_stacks set, presence is the presence percent and uptime the average stacks, e.g. 80
    // and 7.5; without it presence is 0 and uptime takes the presence percent, e.g. 0 and 60.
    data.set("presence", float_number(b.avg_stacks ? b.presence_pct : 0.0));
    data.set("uptime", float_number(b.avg_stacks ? *b.avg_stacks : b.presence_pct));
    Object o;
    o.set("buffData", one_phase(std::move(data)));
    o.set("id", count(b.id));
    // Each boon's series is found by the (actor_key, boon id) pair; a missing stack series gives
    // an empty array and a missing per-source record an empty object, so both keys are always
    // written when boon states exist.
    if (states) {
      const std::pair key{p.actor_key, b.id};
      const auto stacks = states->stacks.find(key);
      o.set("states", stacks != states->stacks.end() ? step_pairs(stacks->second) : Value(Array()));
      Object sources;
      const auto per_source = states->per_source.find(key);
      if (per_source != states->per_source.end()) {
        // Each source name becomes a key holding that source's step series.
        for (const auto& [name, series] : per_source->second) sources.set(name, step_pairs(series));
      }
      o.set("statesPerSource", std::move(sources));
    }
    return Value(std::move(o));
  });
}

// How many of the twelve boons the player carried, at every time any of them changed; absent when
// none of them has a series.
std::optional<Value> boons_states(const PlayerOut& p, const report::BoonStates& states) {
  // The count changes only where a boon starts or stops being carried: each series gives +1 or -1
  // at those times, and the sweep adds up the changes of one time before comparing.
  struct Flip {
    std::int64_t time;
    int change;
  };
  std::vector<Flip> flips;
  bool any = false;
  // Only the boons of kBoons are looked at; a single series, even one that never rises above zero,
  // makes the result present.
  for (const evtc::BoonRow& b : evtc::kBoons) {
    const auto it = states.stacks.find({p.actor_key, b.id});
    if (it == states.stacks.end()) continue;
    any = true;
    // carried starts false for each boon, so a first point with value 0 adds no flip.
    bool carried = false;
    for (const report::StepPoint& point : it->second) {
      // Only changes between zero and above zero count: values 0, 3, 5, 0 give +1 at the time of 3
      // and -1 at the final 0, while the step from 3 to 5 adds nothing.
      if ((point.value > 0) != carried) {
        carried = !carried;
        flips.push_back({point.time, carried ? 1 : -1});
      }
    }
  }
  if (!any) return std::nullopt;
  // std::sort may reorder flips of equal time, which is harmless because the loop below sums all
  // changes of one time before comparing.
  std::sort(flips.begin(), flips.end(), [](const Flip& a, const Flip& b) { return a.time < b.time; });
  // Rows of two numbers, a time and a count, seeded with time zero and zero boons.
  json::NumberRows out{2, {json::Number(std::uint64_t(0)), json::Number(std::uint64_t(0))}};
  std::int64_t carried = 0, previous = 0;
  // Example: boon A carried from 100 to 300 and boon B from 300 to 500 give flips (100,+1),
  // (300,-1), (300,+1), (500,-1); the count is 1 at 100, stays 1 at 300 so no row is written, and
  // is 0 at 500, giving 0,0, 100,1, 500,0.
  for (std::size_t i = 0; i < flips.size();) {
    const std::int64_t t = flips[i].time;
    for (; i < flips.size() && flips[i].time == t; ++i) carried += flips[i].change;
    if (carried != previous) {
      out.items.push_back(json::number_of(signed_int(t)));
      out.items.push_back(json::Number(std::uint64_t(carried)));
    }
    previous = carried;
  }
  return Value(std::move(out));
}

// Generation given to self, group or squad. Only the self list keeps boons with nothing in them.
Value generation_list(const PlayerOut& p, double report::Generation::*pct, double report::Generation::*wasted,
                      bool keep_empty) {
  // The member pointers choose which pair of Generation fields is read, so the self, group and
  // squad lists share this loop; both values go through milli.
  Array a;
  for (const report::BoonOut& b : p.boons) {
    const double g = b.generation.*pct;
    const double w = b.generation.*wasted;
    // !(x > 0.0) also treats NaN as empty; with keep_empty false a boon is dropped only when both
    // its generation and its waste fail that test.
    if (!keep_empty && !(g > 0.0) && !(w > 0.0)) continue;
    Object data;
    data.set("generation", milli(g));
    data.set("wasted", milli(w));
    Object o;
    o.set("buffData", one_phase(std::move(data)));
    o.set("id", count(b.id));
    a.push_back(std::move(o));
  }
  return a;
}

// Time between first and last activity that the player was not dead.
std::uint64_t active_time(const report::ActivityRecord& r) {
  // Intervals whose end is not after their start add nothing, and both subtractions stop at zero
  // instead of wrapping. Example: activity from 1000 to 61000 with one dead interval 20000 to
  // 30000 gives 60000 - 10000 = 50000.
  std::uint64_t dead = 0;
  for (const auto& [start, end] : r.dead_intervals) dead += end > start ? end - start : 0;
  const std::uint64_t span = r.last_activity_ms > r.first_activity_ms ? r.last_activity_ms - r.first_activity_ms : 0;
  return span > dead ? span - dead : 0;
}

// The activity record gives the start and end of the replay section; the position track is added
// afterwards by player_object when replay records exist.
Object combat_replay_data(const report::ActivityRecord& r) {
  Object o;
  o.set("dead", span_pairs(r.dead_intervals));
  o.set("down", span_pairs(r.down_intervals));
  o.set("end", count(r.last_activity_ms));
  o.set("start", count(r.first_activity_ms));
  return o;
}

// ---- skill damage ----

// The short entry of a native skill record.
Object skill_entry(const report::SkillDamageEntry& s) {
  // A default-built entry yields the same keys, which full_distribution uses for skills known only
  // from hit counts.
  Object o;
  o.set("crit", count(s.crit_hits));
  o.set("flank", count(s.flank_hits));
  o.set("hits", count(s.hits));
  o.set("id", count(s.skill_id));
  o.set("max", count(s.max));
  o.set("min", count(s.min));
  o.set("totalDamage", count(s.total));
  return o;
}

Value distribution(const std::vector<report::SkillDamageEntry>& skills) { return array_of(skills, skill_entry); }

// How a skill's hits ended: the counts a player's hit counts and its minions' records share.
template <class Counts>
void set_outcomes(Object& o, const Counts& c) {
  // Counts is any type with these members, a summed SkillHitCounts or a MinionSkillDamage;
  // indirect is written as its own value, not through count.
  o.set("blocked", count(c.blocked));
  o.set("connectedHits", count(c.connected));
  o.set("evaded", count(c.evaded));
  o.set("glance", count(c.glance));
  o.set("hits", count(c.hits));
  o.set("indirectDamage", c.indirect);
  o.set("interrupted", count(c.interrupted));
  o.set("invulned", count(c.invulnerable));
  o.set("missed", count(c.missed));
}

// The player's hit counts of each skill, summed over the targets.
std::map<std::uint32_t, report::SkillHitCounts> counts_by_skill(const std::vector<report::TargetHitCounts>& targets) {
  // std::map keeps the sums in ascending skill id, the order full_distribution merges in;
  // operator[] default-builds an entry on first sight of an id. Example: skill 5 with 3 hits on
  // one target and 4 on another gives one entry of 7 hits, and indirect is true if any target's
  // record had it.
  std::map<std::uint32_t, report::SkillHitCounts> out;
  for (const report::TargetHitCounts& t : targets) {
    for (const report::SkillHitCounts& c : t.skills) {
      report::SkillHitCounts& sum = out[c.skill_id];
      sum.skill_id = c.skill_id;
      sum.hits += c.hits;
      sum.connected += c.connected;
      sum.glance += c.glance;
      sum.blocked += c.blocked;
      sum.evaded += c.evaded;
      sum.interrupted += c.interrupted;
      sum.invulnerable += c.invulnerable;
      sum.missed += c.missed;
      sum.indirect = sum.indirect || c.indirect;
    }
  }
  return out;
}

// Full entries: every skill of the native table or of the hit counts, in ascending id, the
// amounts from the one and the outcome counts from the other; with `down_contribution`, each
// skill's part of the player's damage inside enemies' down windows.
Value full_distribution(const std::vector<report::SkillDamageEntry>& native,
                        const std::map<std::uint32_t, report::SkillHitCounts>& counts,
                        const std::map<std::uint32_t, std::uint64_t>& down_contribution = {}) {
  // A merge of two id-ordered sources; native must be sorted by ascending skill_id for each id to
  // appear in only one entry. Example: native ids {1, 4} and counts ids {2, 4} give entries 1 with
  // amounts only, 2 with outcomes only, and 4 with both.
  Array a;
  auto n = native.begin();
  auto c = counts.begin();
  while (n != native.end() || c != counts.end()) {
    // The next id is the smaller of the two heads, or the only head left once one side is used up.
    const std::uint32_t id = n == native.end() ? c->first
                             : c == counts.end() ? n->skill_id
                                                 : std::min(n->skill_id, c->first);
    report::SkillDamageEntry amounts;
    amounts.skill_id = id;
    // A skill only in the counts keeps default amounts under its own id; otherwise the native
    // entry is copied whole and n advances.
    if (n != native.end() && n->skill_id == id) amounts = *n++;
    Object o = skill_entry(amounts);
    // Outcome keys are added only for ids present in the counts, so the taken list, merged against
    // an empty map, holds short entries.
    if (c != counts.end() && c->first == id) set_outcomes(o, (c++)->second);
    // downContribution is written only for a skill with a nonzero share, so most entries lack the
    // key.
    if (const auto d = down_contribution.find(id); d != down_contribution.end() && d->second != 0) {
      o.set("downContribution", count(d->second));
    }
    a.push_back(std::move(o));
  }
  return a;
}

void add_skill_damage(Object& o, const PlayerOut& p, const Mapping& m) {
  // Dereferences p.skill_damage without a check; player_object calls this only when it is set.
  const report::SkillDamage& d = *p.skill_damage;
  std::map<std::uint32_t, report::SkillHitCounts> outgoing;
  // A player without hit counts merges against an empty map, so its outgoing entries carry no
  // outcome keys.
  if (const auto* counts = find_key(m.supplements.hit_counts, p.actor_key)) outgoing = counts_by_skill(*counts);
  o.set("totalDamageDist", one_phase(full_distribution(d.outgoing, outgoing, d.down_contribution)));
  o.set("totalDamageTaken", one_phase(full_distribution(d.taken, {})));
  o.set("targetDamageDist", per_target_entry(m, d.per_target, [](const report::TargetSkills* s) {
          return one_phase(s ? distribution(s->skills) : Value(Array()));
        }));
}

// ---- per-second series ----

Value runs(const report::RunSeries& s) {
  // Each run keeps its (value, count) form instead of being expanded into single seconds.
  json::UIntRuns out;
  out.runs.reserve(s.runs.size());
  for (const auto& r : s.runs) out.runs.emplace_back(r.value, r.count);
  return out;
}

void add_per_second(Object& o, const PlayerOut& p, const Mapping& m) {
  // Dereferences p.per_second; player_object calls this only when it is set.
  const report::PerSecond& s = *p.per_second;
  o.set("damage1S", one_phase(json::UIntArray{s.damage}));
  o.set("damageTaken1S", one_phase(json::UIntArray{s.damage_taken}));
  o.set("powerDamageTaken1S", one_phase(json::UIntArray{s.power_damage_taken}));
  o.set("targetDamage1S", per_target_entry(m, s.per_target, [&](const report::TargetSeries* ts) {
          // A target without its own series gets zeros as long as the player's own damage series.
          return one_phase(ts ? runs(ts->damage) : zeros(s.damage.size()));
        }));
  o.set("targetPowerDamage1S", per_target_entry(m, s.per_target, [&](const report::TargetSeries* ts) {
          return one_phase(ts ? runs(ts->power_damage) : zeros(s.damage.size()));
        }));
  // dpsTargets reads p.dps_targets rather than the per-second data, yet is written only with it; a
  // target with no entry gets 0 damage and 0 dps.
  o.set("dpsTargets", per_target_entry(m, p.dps_targets, [](const report::DpsTarget* d) {
          Object e;
          e.set("damage", count(d ? d->damage : 0));
          e.set("dps", rounded(d ? d->dps : 0.0));
          return one_phase(std::move(e));
        }));
}

// ---- healing ----

// Healing and barrier per skill, as the detail keeps them.
Value heal_distribution(const std::vector<report::HealSkillStats>& skills, bool barrier) {
  // The barrier flag switches both the indirect key's name and the totals: barrier entries carry
  // totalBarrier only, healing entries the downed and the full totals.
  return array_of(skills, [&](const report::HealSkillStats& s) {
    Object o;
    o.set("hits", count(s.hits));
    o.set("id", count(s.skill_id));
    o.set(barrier ? json::Key("indirectBarrier") : json::Key("indirectHealing"), s.indirect);
    o.set("max", count(s.max));
    o.set("min", count(s.min));
    if (barrier) {
      o.set("totalBarrier", count(s.total));
    } else {
      o.set("totalDownedHealing", count(s.downed_total));
      o.set("totalHealing", count(s.total));
    }
    return Value(std::move(o));
  });
}

// The rates divide by m.duration_s, which Source makes at least 1 second, so a zero-length
// encounter does not divide by zero; e.g. 12000 healing over 60 s gives 200 hps.
void add_healing(Object& o, const report::HealingOut& h, const report::PlayerHealingDetail* detail, const Mapping& m) {
  Object healing;
  healing.set("downedHealing", count(h.downed_healing_out));
  healing.set("downedHps", rounded(double(h.downed_healing_out) / m.duration_s));
  healing.set("healing", count(h.healing_out_total));
  healing.set("hps", rounded(double(h.healing_out_total) / m.duration_s));
  Object healing_stats;
  healing_stats.set("outgoingHealing", one_phase(std::move(healing)));

  Object barrier;
  barrier.set("barrier", count(h.barrier_out));
  barrier.set("bps", rounded(double(h.barrier_out) / m.duration_s));
  Object barrier_stats;
  barrier_stats.set("outgoingBarrier", one_phase(std::move(barrier)));

  // Ally and per-skill lists need both this player's detail and the skill_damage supplement; the
  // ally arrays follow the detail's own order and have no target ids.
  if (detail && m.supplements.skill_damage) {
    Array allies;
    for (const report::TargetHealing& t : detail->healing_per_target) {
      Object a;
      a.set("downedHealing", count(t.downed_total));
      a.set("healing", count(t.total));
      allies.push_back(one_phase(std::move(a)));
    }
    healing_stats.set("outgoingHealingAllies", std::move(allies));
    healing_stats.set("totalHealingDist", one_phase(heal_distribution(detail->healing_per_skill, false)));
    Array barrier_allies;
    for (std::uint64_t b : detail->barrier_per_target) {
      Object a;
      a.set("barrier", count(b));
      barrier_allies.push_back(one_phase(std::move(a)));
    }
    barrier_stats.set("outgoingBarrierAllies", std::move(barrier_allies));
    barrier_stats.set("totalBarrierDist", one_phase(heal_distribution(detail->barrier_per_skill, true)));
  }
  // The per-second healing series is written only when the timeseries supplement is on,
  // independently of the skill lists.
  if (detail && m.supplements.timeseries) {
    healing_stats.set("healing1S", one_phase(json::UIntArray{detail->healing_per_second}));
  }
  o.set("extHealingStats", std::move(healing_stats));
  o.set("extBarrierStats", std::move(barrier_stats));
}

// ---- minions and health ----

Value minions(const std::vector<report::MinionEntry>& entries) {
  // Each minion lists its skills under totalDamageTakenDist with amounts and the outcome counts
  // shared with the players' summed hit counts; species gives the id.
  return array_of(entries, [](const report::MinionEntry& e) {
    Array skills = array_of(e.skills, [](const report::MinionSkillDamage& s) {
      Object k;
      k.set("id", count(s.skill_id));
      k.set("max", count(s.max));
      k.set("min", count(s.min));
      k.set("totalDamage", count(s.total));
      set_outcomes(k, s);
      return Value(std::move(k));
    });
    Object o;
    o.set("id", count(e.species));
    o.set("name", e.name);
    o.set("totalDamageTakenDist", one_phase(std::move(skills)));
    return Value(std::move(o));
  });
}

// Each point becomes a row of its signed offset and its percent, the percent written by
// whole_or_float.
Value health_percents(const std::vector<report::HealthPoint>& points) {
  return pair_rows(points, [](const report::HealthPoint& h) {
    return std::pair{signed_int(h.offset), whole_or_float(h.percent)};
  });
}

// ---- rotation ----

Value rotation(const std::vector<report::RotationSkill>& skills) {
  // Casts keep their stored order; times go out as signed milliseconds and quickness as a float.
  return array_of(skills, [](const report::RotationSkill& r) {
    Array casts = array_of(r.casts, [](const report::Cast& c) {
      Object e;
      e.set("castTime", signed_int(c.cast_time_ms));
      e.set("duration", signed_int(c.duration_ms));
      e.set("quickness", float_number(c.quickness));
      e.set("timeGained", signed_int(c.time_gained_ms));
      return Value(std::move(e));
    });
    Object o;
    o.set("id", count(r.skill_id));
    o.set("skills", std::move(casts));
    return Value(std::move(o));
  });
}

}  // namespace

// The sections present for every player come first; the later optional keys are added only when
// their data exists, so missing inputs leave a key out rather than writing null.
Value player_object(PlayerOut& p, std::size_t position, const Mapping& m) {
  Object o;
  o.set("account", p.account);
  o.set("character_name", p.character);
  o.set("elite_spec", p.elite_spec);
  o.set("group", count(p.subgroup));
  o.set("hasCommanderTag", p.commander);
  o.set("notInSquad", !p.in_squad);
  // The profession key holds the elite specialisation whenever it is non-empty, so elite_spec and
  // profession then carry the same text.
  o.set("profession", p.elite_spec.empty() ? p.profession : p.elite_spec);
  o.set("teamID", count(m.team_id(p.team)));
  o.set("dpsAll", dps_all(p));
  o.set("statsAll", stats_all(p));
  o.set("statsTargets", stats_targets(p, m));
  o.set("defenses", defenses(p));
  o.set("support", support(p));
  o.set("buffUptimes", buff_uptimes(p, m));
  o.set("selfBuffs", generation_list(p, &report::Generation::self_pct, &report::Generation::self_wasted, true));
  o.set("groupBuffs", generation_list(p, &report::Generation::group_pct, &report::Generation::group_wasted, false));
  o.set("squadBuffs", generation_list(p, &report::Generation::squad_pct, &report::Generation::squad_wasted, false));

  // A player beyond the activity records counts as never active.
  const report::ActivityRecord none;
  const auto& activity = m.supplements.activity;
  const report::ActivityRecord& a = position < activity.size() ? activity[position] : none;
  o.set("activeTimes", one_phase(count(active_time(a))));
  Object replay = combat_replay_data(a);
  // m.replay is set only when there is a record for every player and player target, so
  // records[position] stays in range for each player index.
  if (m.replay) add_replay_track(replay, m.replay->records[position], p.profession, p.elite_spec);
  o.set("combatReplayData", std::move(replay));

  if (p.skill_damage) add_skill_damage(o, p, m);
  if (p.per_second) add_per_second(o, p, m);
  if (m.supplements.boon_states) {
    // boons_states gives nothing when none of the twelve boons has a series for this player, and
    // the key is left out.
    if (auto states = boons_states(p, *m.supplements.boon_states)) o.set("boonsStates", std::move(*states));
  }
  if (p.instance_id) o.set("instanceID", count(*p.instance_id));
  if (const auto* health = find_key(m.supplements.health, p.actor_key)) o.set("healthPercents", health_percents(*health));
  if (p.guild_id) o.set("guildID", *p.guild_id);
  if (p.healing) {
    const auto& detail = m.supplements.healing_detail;
    // The healing detail is indexed by position only when it has exactly one entry per player;
    // otherwise add_healing gets null and writes the totals alone.
    add_healing(o, *p.healing, detail && detail->size() == m.player_count ? &(*detail)[position] : nullptr, m);
  }
  const auto& minion_summary = m.supplements.minions;
  // The minion list is read by position only when it has one entry per player, and an empty list
  // for this player writes no key.
  if (minion_summary && minion_summary->size() == m.player_count && !(*minion_summary)[position].empty()) {
    o.set("minions", minions((*minion_summary)[position]));
  }
  if (p.rotation) o.set("rotation", rotation(*p.rotation));
  if (p.damage_mods) add_damage_mods(o, *p.damage_mods, m);
  return o;
}

}  // namespace tessar::ei
