/*
 * Builds the whole EI document from a Report and its supplements, taking ownership of both.
 * to_ei_json first fills the Mapping with team ids, the length used for zero series and the replay
 * records of players and player targets, then writes the document-level maps. Players and targets
 * are set as generated arrays that build each object only when it is read. A shared Source holds
 * the report, supplements and mapping for as long as those generators live, and after each object
 * is made the release functions reset the inputs that only that object reads.
 */
#include "ei/to_ei_json.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "ei/damage_mods.hpp"
#include "ei/mapping.hpp"
#include "ei/number_forms.hpp"
#include "evtc/game_ids.hpp"
#include "util/image_urls.hpp"

namespace tessar::ei {

using json::Array;
using json::Object;
using json::Value;

// A team id recorded for the encounter wins; the three colours otherwise fall back to fixed
// numbers, and any other colour gives 0.
std::uint32_t Mapping::team_id(const std::string& colour) const {
  const auto it = team_ids.find(colour);
  if (it != team_ids.end()) return it->second;
  if (colour == "green") return 39;
  if (colour == "blue") return 432;
  if (colour == "red") return 697;
  return 0;
}

Value step_pairs(const report::StepSeries& series) {
  return pair_rows(series,
                   [](const report::StepPoint& p) { return std::pair{signed_int(p.time), signed_int(p.value)}; });
}

void add_replay_track(Object& o, const report::ReplayRecord& r, std::string_view profession,
                      std::string_view elite_spec) {
  // Positions are flattened two numbers per sample, x then y, each through single_milli;
  // orientations take one number per sample.
  json::NumberRows positions{2, {}};
  positions.items.reserve(2 * r.positions.size());
  for (const auto& [px, py] : r.positions) {
    positions.items.push_back(single_milli(px));
    positions.items.push_back(single_milli(py));
  }
  json::NumberArray orientations;
  orientations.items.reserve(r.orientations.size());
  for (double a : r.orientations) orientations.items.push_back(single_milli(a));
  o.set("dc", span_pairs(r.dc_intervals));
  o.set("iconURL", std::string(profession_icon_url(profession, elite_spec)));
  o.set("orientations", std::move(orientations));
  o.set("positions", std::move(positions));
}

namespace {

Object buff_entry(std::string_view name, bool stacking) {
  Object o;
  o.set("name", std::string(name));
  o.set("stacking", stacking);
  return o;
}

// The twelve boons, and the fourteen conditions when the enemies' condition states are shown.
Object buff_map(bool with_conditions) {
  Object o;
  // Entries are keyed by id_key with the 'b' prefix; a row's intensity flag becomes stacking.
  for (const evtc::BoonRow& b : evtc::kBoons) o.set(id_key('b', b.id), buff_entry(b.name, b.intensity));
  if (with_conditions) {
    for (const evtc::ConditionRow& c : evtc::kConditions) o.set(id_key('b', c.skill_id), buff_entry(c.name, c.intensity));
  }
  return o;
}

Object skill_map(const std::map<std::uint32_t, report::SkillInfo>& skills) {
  return id_map('s', skills, [](const report::SkillInfo& s) {
    Object e;
    e.set("canCrit", s.can_crit);
    e.set("isSwap", s.is_swap);
    e.set("name", s.name);
    return e;
  });
}

Object replay_metadata(const report::ReplayMetadata& meta) {
  Array maps;
  for (const report::ReplayMapEntry& e : meta.maps) {
    Object entry;
    // Each map entry gives its interval as start and end, and its position as two single-precision
    // numbers.
    entry.set("interval", Array{count(e.interval_start), count(e.interval_end)});
    entry.set("position", Array{single(e.x), single(e.y)});
    entry.set("url", e.url);
    maps.push_back(std::move(entry));
  }
  Object o;
  o.set("inchToPixel", single(meta.inch_to_pixel));
  o.set("maps", std::move(maps));
  o.set("pollingRate", signed_int(meta.polling_rate));
  o.set("sizes", Array{signed_int(meta.canvas_width), signed_int(meta.canvas_height)});
  return o;
}

Object wvw_map_data(const Mapping& m) {
  Object o;
  o.set("blueTeamID", count(m.team_id("blue")));
  o.set("greenTeamID", count(m.team_id("green")));
  o.set("redTeamID", count(m.team_id("red")));
  return o;
}

}  // namespace

namespace {

// What the players and targets are made from, kept until the last of them is made.
struct Source {
  report::Report report;
  report::EiSupplements supplements;
  Mapping m;
  // Filled by to_ei_json before the generators run; each pointer refers to an element of
  // supplements.replay->records.
  std::vector<report::ReplayRecord*> target_records;  // per target, null when it has none

  // Members are built in declaration order, so report and supplements are already moved in when m
  // is built from them; duration_s is at least 1.0 and series_length starts at 0.
  Source(report::Report&& r, report::EiSupplements&& s)
      : report(std::move(r)),
        supplements(std::move(s)),
        m{{}, std::max(1.0, double(report.encounter.duration_ms) / 1000.0), 0, report.players.size(),
          report.ei_targets, supplements} {}
};

template <class T>
void release_at(std::optional<std::vector<T>>& list, std::size_t i) {
  // The element is reset rather than erased so later positions keep their index.
  if (list && i < list->size()) (*list)[i] = T();
}

template <class K, class V>
void release_key(std::optional<std::map<K, V>>& map, const K& key) {
  if (map) map->erase(key);
}

// What only player i's object reads.
void release_player(Source& s, std::size_t i) {
  report::EiSupplements& sup = s.supplements;
  const std::uint64_t key = s.report.players[i].actor_key;
  if (sup.boon_states) {
    const auto erase_player = [key](auto& map) {
      // Keys are (actor_key, id) pairs, so lower_bound at id 0 and upper_bound at the largest id
      // bracket every entry of this player.
      map.erase(map.lower_bound({key, 0}), map.upper_bound({key, ~std::uint32_t(0)}));
    };
    erase_player(sup.boon_states->stacks);
    erase_player(sup.boon_states->per_source);
  }
  release_key(sup.hit_counts, key);
  release_key(sup.health, key);
  release_at(sup.healing_detail, i);
  release_at(sup.minions, i);
  if (i < sup.activity.size()) sup.activity[i] = report::ActivityRecord();
  // Players take replay records by position, so index i is this player's record; m.replay is set
  // only when that index exists.
  if (s.m.replay) sup.replay->records[i] = report::ReplayRecord();
  // The player itself is reset last, after its actor_key was read.
  s.report.players[i] = report::PlayerOut();
}

// What only target i's object reads.
void release_target(Source& s, std::size_t i) {
  report::EiSupplements& sup = s.supplements;
  const std::uint64_t id = s.m.targets[i].id;
  release_key(sup.target_conditions, id);
  release_key(sup.enemy_series, id);
  release_key(sup.enemy_skills, id);
  // Goes through target_records, so only player targets that were given a record reset one.
  if (s.target_records[i]) *s.target_records[i] = report::ReplayRecord();
}

// Each player and target is made when it is read and its inputs are released as soon as it is
// made, so a reader converting the document holds one of them at a time beside what is left.
json::Generated generated_players(std::shared_ptr<Source> src) {
  const std::size_t size = src->report.players.size();
  // The lambda holds src by shared_ptr, keeping Source alive as long as the generated array;
  // reading an index a second time would build from inputs already released.
  return {size, [src](std::size_t i) {
            Value v = player_object(src->report.players[i], i, src->m);
            release_player(*src, i);
            return v;
          }};
}

json::Generated generated_targets(std::shared_ptr<Source> src) {
  const std::size_t size = src->m.targets.size();
  return {size, [src](std::size_t i) {
            Value v = target_object(src->m.targets[i], src->target_records[i], src->m);
            release_target(*src, i);
            return v;
          }};
}

}  // namespace

Value to_ei_json(report::Report&& report_in, report::EiSupplements&& supplements_in) {
  const auto src = std::make_shared<Source>(std::move(report_in), std::move(supplements_in));
  const report::Report& report = src->report;
  report::EiSupplements& supplements = src->supplements;
  Mapping& m = src->m;
  const report::Encounter& e = report.encounter;
  // Colours named by the encounter's teams override the fixed fallbacks of team_id.
  for (const report::Team& t : e.teams) m.team_ids[t.color] = t.team_id;
  // A target without a one-second series of its own gets zeros as long as the others.
  if (supplements.enemy_series && !supplements.enemy_series->empty()) {
    m.series_length = supplements.enemy_series->begin()->second.damage.size();
  } else {
    for (const report::PlayerOut& p : report.players) {
      if (p.per_second) {
        m.series_length = p.per_second->damage.size();
        break;
      }
    }
  }

  Object doc;
  doc.set("buffMap", buff_map(supplements.target_conditions.has_value()));
  doc.set("durationMS", count(e.duration_ms));
  doc.set("eliteInsightsVersion", Value());
  doc.set("fightName", std::string("Detailed WvW - ").append(e.map));
  doc.set("recordedBy", e.recorded_by ? Value(*e.recorded_by) : Value());
  doc.set("skillMap", skill_map(report.skill_map));
  doc.set("success", true);
  doc.set("wvWMapData", wvw_map_data(m));
  if (report.damage_mod_map) doc.set("damageModMap", damage_mod_map(*report.damage_mod_map));

  // Replay records are used only when there is one per player and per player target: players
  // take theirs by position, player targets the ones after, in target order.
  const std::size_t player_targets =
      std::size_t(std::count_if(m.targets.begin(), m.targets.end(), [](const report::Enemy& t) { return t.is_player; }));
  src->target_records.assign(m.targets.size(), nullptr);
  // Example: 3 players and targets [npc, player, player] need 5 records; players take records 0 to
  // 2, target 1 takes record 3 and target 2 record 4.
  if (supplements.replay && supplements.replay->records.size() == m.player_count + player_targets) {
    m.replay = &*supplements.replay;
    if (m.replay->metadata) doc.set("combatReplayMetaData", replay_metadata(*m.replay->metadata));
    std::size_t next_record = m.player_count;
    for (std::size_t i = 0; i < m.targets.size(); ++i) {
      if (m.targets[i].is_player) src->target_records[i] = &supplements.replay->records[next_record++];
    }
  }

  // Both generators share src, so Source lives until the last of them is dropped.
  doc.set("players", generated_players(src));
  doc.set("targets", generated_targets(src));
  return doc;
}

}  // namespace tessar::ei
