// The call pipelines behind the module functions, and the assembly of the Report.
#include <map>
#include <optional>
#include <string>

#include "analysis/buffs/boon_states.hpp"
#include "analysis/damage_mods/damage_mods.hpp"
#include "analysis/driver.hpp"
#include "analysis/ei_supplements.hpp"
#include "analysis/missiles/missiles.hpp"
#include "analysis/replay/replay.hpp"
#include "ei/to_ei_json.hpp"
#include "evtc/anonymize.hpp"
#include "evtc/container.hpp"
#include "evtc/event_time.hpp"
#include "evtc/instance_history.hpp"
#include "evtc/log.hpp"
#include "io/file.hpp"
#include "io/memory.hpp"
#include "io/path.hpp"
#include "memory_estimate.hpp"
#include "report/to_json.hpp"
#include "tessar.hpp"
#include "wvw/fight_context.hpp"

namespace tessar {

namespace {

// The native replay's sampling interval.
constexpr std::uint64_t kReplayPollMs = 300;

CallError value_error(std::string message) { return CallError{CallError::Kind::Value, std::move(message), 0, {}}; }

CallError os_error(io::OsError e, const std::string& path) {
  return CallError{CallError::Kind::Os, {}, e.code, path};
}

CallError memory_error(std::string message) { return CallError{CallError::Kind::Memory, std::move(message), 0, {}}; }

// The memory a call may plan for: the caller's limit, or what the process can have.
std::uint64_t affordable(std::uint64_t memory_limit) { return memory_limit ? memory_limit : io::memory_available(); }

// The raw image, refused before it is inflated when the call could not afford it: a small
// archive can inflate about a thousandfold.
Expected<Bytes, CallError> decode_image(std::span<const std::uint8_t> input, std::uint64_t memory_limit) {
  const std::uint64_t available = affordable(memory_limit);
  auto raw = evtc::decode_container(input, largest_affordable_log(available));
  if (raw) return std::move(raw).value();
  if (raw.error().kind == evtc::LogError::Kind::TooLarge) {
    return unexpected(memory_error(image_shortfall(raw.error().need, available)));
  }
  return unexpected(value_error(raw.error().message()));
}

Expected<evtc::ParsedLog, CallError> decode_log(std::span<const std::uint8_t> input, std::uint64_t memory_limit) {
  auto raw = decode_image(input, memory_limit);
  if (!raw) return unexpected(raw.error());
  auto log = evtc::parse_log(std::move(raw).value());
  if (!log) return unexpected(value_error(log.error().message()));
  return std::move(log).value();
}

// ---- assembling the Report ----

template <class K, class V>
std::optional<V> find_in(const std::map<K, V>& map, const K& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

report::Encounter make_encounter(const wvw::FightContext& c) {
  return report::Encounter{c.kind, c.map, c.duration_ms, c.build, c.revision, c.recorded_by, c.teams, c.markers,
                           c.tick_rate, c.encounter_id, c.start_unix};
}

// The identity of a player; the analysis fills the rest of the record.
report::PlayerOut make_player(const wvw::PlayerActor& a) {
  report::PlayerOut p;
  p.account = a.account;
  p.character = a.character;
  p.profession = a.profession;
  p.elite_spec = a.elite_spec;
  p.team = a.team;
  p.subgroup = a.subgroup;
  p.in_squad = a.in_squad;
  p.commander = a.commander;
  p.marker = a.marker;
  p.commander_tag = a.commander_tag;
  p.guild_id = a.guild_id;
  p.actor_key = a.agent_addr;
  return p;
}

report::Enemy make_enemy(const wvw::OtherActor& a, const analysis::EnemyFindings& found) {
  report::Enemy e;
  e.id = a.id;
  e.name = a.name;
  e.team = a.team;
  e.is_player = a.is_player;
  e.marker = a.marker;
  e.profession = a.profession;
  e.elite_spec = a.elite_spec;
  e.damage_to_squad = find_in(found.damage_to_squad, a.id);
  e.instance_id = find_in(found.instance_ids, a.id);
  return e;
}

// `ei`: the Report feeds the EI document, whose modifier figures are also kept per enemy.
// `conditions_buffs`, when given, receives the call's buff event list, with the condition ids
// tracked, for the enemies' condition states; otherwise the list goes once the Report's passes
// are done with it. `facts`, when given, receives what the passes worked out for later readers.
report::Report assemble_report(const evtc::ParsedLog& log, const wvw::FightContext& context,
                               const evtc::InstanceHistory& history, const AnalysisOptions& options, bool ei,
                               const analysis::BoonReader& boon_reader = {},
                               analysis::BuffEventList* conditions_buffs = nullptr,
                               analysis::LogFacts* facts = nullptr) {
  report::Report r;
  r.tessar_version = kLibraryVersion;
  r.encounter = make_encounter(context);
  r.players.reserve(context.players.size());
  for (const auto& a : context.players) r.players.push_back(make_player(a));

  analysis::BuffEventList buffs;
  analysis::BoonTimelines boon_timelines;  // the modifiers read the players' boon stacks from the boon pass
  const analysis::BuffIdSet buff_ids = analysis::tracked_buff_ids(log, context, options, conditions_buffs != nullptr);
  const analysis::EnemyFindings found =
      analysis::analyse(log, context, history, options, ei, r, buff_ids, buffs, boon_reader, facts,
                        options.modifiers ? &boon_timelines : nullptr);
  // The modifiers read the buff list too; it is released (or handed on) before the other
  // optional passes run.
  if (options.modifiers) {
    analysis::compute_damage_mods(log, context, history, buffs, std::move(boon_timelines), ei, r);
  }
  if (conditions_buffs) *conditions_buffs = std::move(buffs);
  buffs = {};
  for (std::size_t i = 0; i < r.players.size(); ++i) {
    r.players[i].instance_id = find_in(found.instance_ids, r.players[i].actor_key);
  }

  // Only enemies that fought the squad are listed; the EI document instead lists every enemy
  // player of a WvW fight as a target, engaged or not.
  const bool wvw = context.kind == "wvw";
  for (const auto& a : context.others) {
    if (found.engaged.count(a.id)) r.enemies.push_back(make_enemy(a, found));
  }
  for (const auto& a : context.others) {
    if (!wvw || a.is_player) r.ei_targets.push_back(make_enemy(a, found));
  }

  // The EI document reads neither the native replay nor the missiles (and neither adds warnings),
  // so the EI path does not build them.
  if (options.replay && !ei) r.replay = analysis::build_replay(log, context, kReplayPollMs);
  if (options.missiles && !ei) r.missiles = analysis::compute_missiles(log, context);
  return r;
}

std::optional<CallError> check_timestamps(const evtc::ParsedLog& log) {
  if (auto why = evtc::corrupt_timestamps(log.events)) return value_error(std::move(*why));
  return std::nullopt;
}

std::optional<CallError> check_memory(const evtc::ParsedLog& log, const wvw::FightContext& context,
                                     const AnalysisOptions& options, bool ei, std::uint64_t memory_limit) {
  auto why = memory_shortfall(context, log.image.size(), options, ei, affordable(memory_limit));
  if (!why) return std::nullopt;
  return memory_error(std::move(*why));
}

Expected<json::Value, CallError> report_tree(evtc::ParsedLog log, const AnalysisOptions& options,
                                             std::uint64_t memory_limit) {
  if (auto error = check_timestamps(log)) return unexpected(*error);

  // The log and the look-ups are released once the Report is complete, and the Report once its
  // tree exists, so at most two forms of the result are in memory at a time.
  report::Report report;
  {
    const auto history = evtc::InstanceHistory::build(log.events);
    const auto context = wvw::build_fight_context(log, history);
    if (auto error = check_memory(log, context, options, false, memory_limit)) return unexpected(*error);
    report = assemble_report(log, context, history, options, false);
  }
  log = evtc::ParsedLog{};
  return report::to_json(std::move(report));
}

// The same Report, with the supplements that only the EI document reads, mapped onto the EI layout.
Expected<json::Value, CallError> ei_tree(evtc::ParsedLog log, const AnalysisOptions& options,
                                         std::uint64_t memory_limit) {
  if (auto error = check_timestamps(log)) return unexpected(*error);

  report::EiSupplements supplements;
  report::Report report;
  {
    const auto history = evtc::InstanceHistory::build(log.events);
    const auto context = wvw::build_fight_context(log, history);
    if (auto error = check_memory(log, context, options, true, memory_limit)) return unexpected(*error);
    // The boon states are read off the boon pass's simulations as it runs.
    std::optional<analysis::BoonStatesBuilder> boon_states;
    if (options.timeseries) boon_states.emplace(log, context);
    // Only the enemies' condition states, built with `timeseries`, read the buff list after the Report.
    analysis::BuffEventList buffs;
    analysis::LogFacts facts;
    report = assemble_report(log, context, history, options, true, boon_states ? boon_states->reader() : nullptr,
                             options.timeseries ? &buffs : nullptr, &facts);
    supplements = analysis::build_ei_supplements(log, context, options, std::move(buffs), facts);
    if (boon_states) supplements.boon_states = std::move(*boon_states).finish();
  }
  log = evtc::ParsedLog{};
  return ei::to_ei_json(std::move(report), std::move(supplements));
}

using TreeBuilder = Expected<json::Value, CallError> (*)(evtc::ParsedLog, const AnalysisOptions&, std::uint64_t);

Expected<json::Value, CallError> from_bytes(std::span<const std::uint8_t> input, const AnalysisOptions& options,
                                            TreeBuilder build, std::uint64_t memory_limit) {
  auto log = decode_log(input, memory_limit);
  if (!log) return unexpected(log.error());
  return build(std::move(log).value(), options, memory_limit);
}

Expected<json::Value, CallError> from_file(const std::string& path, const AnalysisOptions& options,
                                           TreeBuilder build) {
  auto log = [&]() -> Expected<evtc::ParsedLog, CallError> {
    auto input = read_whole_file(path);  // released as soon as the log is decoded
    if (!input) return unexpected(input.error());
    return decode_log(input.value(), 0);
  }();
  if (!log) return unexpected(log.error());
  return build(std::move(log).value(), options, 0);
}

}  // namespace

Expected<Bytes, CallError> read_whole_file(const std::string& path) {
  auto data = io::read_file(path);
  if (!data) return unexpected(os_error(data.error(), path));
  return std::move(data).value();
}

Expected<json::Value, CallError> parse_report(std::span<const std::uint8_t> input, const AnalysisOptions& options,
                                              std::uint64_t memory_limit) {
  return from_bytes(input, options, report_tree, memory_limit);
}

Expected<json::Value, CallError> parse_file_report(const std::string& path, const AnalysisOptions& options) {
  return from_file(path, options, report_tree);
}

Expected<json::Value, CallError> parse_ei_report(std::span<const std::uint8_t> input, const AnalysisOptions& options,
                                                 std::uint64_t memory_limit) {
  return from_bytes(input, options, ei_tree, memory_limit);
}

Expected<json::Value, CallError> parse_file_ei_report(const std::string& path, const AnalysisOptions& options) {
  return from_file(path, options, ei_tree);
}

Expected<std::uint32_t, CallError> anonymize_file(const std::string& in_path, const std::string& out_path) {
  auto input = read_whole_file(in_path);
  if (!input) return unexpected(input.error());
  auto raw = decode_image(input.value(), 0);
  if (!raw) return unexpected(raw.error());
  input.value() = Bytes();  // the compressed image is no longer needed

  auto count = evtc::anonymize_raw_evtc(raw.value());
  if (!count) return unexpected(value_error(count.error().message()));
  auto archive = evtc::write_single_entry_zip(evtc::zip_entry_name(io::file_name(out_path)), raw.value());
  if (!archive) return unexpected(value_error(archive.error().message()));

  auto written = io::write_file_replacing(out_path, archive.value());
  if (!written) return unexpected(os_error(written.error(), out_path));
  return count.value();
}

}  // namespace tessar
