/*
 * Fills each player's boon records: it groups the boon buff events by player and boon, simulates
 * each group's stack timeline and per-source segments, and derives uptime and generation from
 * them. Each simulation is first handed to the optional reader, then added to the generation
 * totals, and last moved into `kept` when given. Generation is only read per boon after
 * `totals.finish()`, so the per-player output comes after the whole simulation loop. The result
 * says whether any boon id has runs in the buff list.
 */
#include "analysis/buffs/boons.hpp"

#include <algorithm>
#include <array>
#include <string>

#include "analysis/buffs/events.hpp"
#include "analysis/buffs/generation.hpp"
#include "analysis/buffs/simulator.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::analysis {

namespace {

std::vector<std::uint8_t> player_subgroups(const AnalysisInput& in) {
  std::vector<std::uint8_t> subgroups;
  subgroups.reserve(in.context.players.size());
  for (const auto& p : in.context.players) subgroups.push_back(p.subgroup);
  return subgroups;
}

}  // namespace

bool compute_boons(const AnalysisInput& in, const BuffEventList& buffs, PlayerRecords records,
                   const BoonReader& reader, BoonTimelines* kept) {
  const std::size_t players = records.size();
  std::array<std::uint32_t, evtc::kBoons.size()> ids{};
  for (std::size_t b = 0; b < evtc::kBoons.size(); ++b) ids[b] = evtc::kBoons[b].id;
  const CapacityMap& capacities = buffs.capacities;
  // Sources become player actor keys, so generation counts all of a player's agents as one. The
  // stack counts for uptime do not look at sources, so one grouping serves both.
  const GroupedBuffEvents groups = group_buff_events(buffs, ids, in.actors.player_alias, players, &in.actors);
  const FightWindow window = fight_window(in.events);
  const std::int64_t end_time = window.end;

  AddressIndex key_index;  // source actor key -> player index
  // Walking down from the last index means that, since set() replaces, the lowest player index
  // wins when two players share an actor key.
  for (std::size_t i = players; i-- > 0;) key_index.set(in.actors.player_keys[i], std::uint32_t(i));
  const auto source_player = [&](std::uint64_t source) -> std::int64_t {
    const std::uint32_t* p = key_index.find(source);
    // A source that is no player's key gets -1.
    return p ? std::int64_t(*p) : -1;
  };
  const HealingPowerMap healing_power(in.log.agents);
  const SourcePriority by_healing_power = [&](std::uint64_t source) { return healing_power.of(source); };

  GenerationTotals totals(players);
  std::vector<std::array<Uptime, evtc::kBoons.size()>> uptime(players);
  // Every (player, boon) slot exists, and one with no events stays an empty timeline.
  if (kept) kept->lines.assign(players * evtc::kBoons.size(), {});
  for (std::size_t p = 0; p < players; ++p) {
    for (std::size_t b = 0; b < evtc::kBoons.size(); ++b) {
      const auto list = groups.of(p, b);
      // Skipped pairs keep a default Uptime, yet still get a BoonOut below with their generation.
      if (list.empty()) continue;
      const evtc::BoonRow& boon = evtc::kBoons[b];
      const std::uint32_t capacity = boon_capacity(boon.id, capacities);
      // The counts never use the queue order by healing power; Regeneration's sources do, which
      // changes which stack ticks, so it takes two runs and every other boon one.
      StacksAndSources sim;
      if (boon.id == evtc::kRegenerationId) {
        sim.stacks = simulate_stacks(list, capacity, boon.intensity, end_time);
        sim.attributed = simulate_attributed(list, capacity, boon.intensity, end_time, by_healing_power);
      } else {
        sim = simulate_stacks_and_sources(list, capacity, boon.intensity, end_time);
      }
      StackTimeline& stacks = sim.stacks;
      const AttributedStacks& attributed = sim.attributed;
      uptime[p][b] = uptime_of(stacks, window);
      if (reader) reader(BoonSimulation{p, b, capacity, list, end_time, stacks, attributed});
      totals.add(p, b, attributed, source_player);
      // The move comes last because `uptime_of` and the reader both read `stacks` first.
      if (kept) kept->of(p, b) = std::move(stacks);
    }
  }

  totals.finish();

  const std::vector<std::uint8_t> subgroups = player_subgroups(in);
  for (std::size_t b = 0; b < evtc::kBoons.size(); ++b) {
    std::vector<report::Generation> generation = generation_results(totals, b, subgroups, window);
    for (std::size_t p = 0; p < players; ++p) {
      report::BoonOut out;
      out.id = evtc::kBoons[b].id;
      out.name = std::string(evtc::kBoons[b].name);
      out.presence_pct = uptime[p][b].presence_pct;
      // Only intensity boons report an average stack count; duration boons leave it at its
      // default.
      if (evtc::kBoons[b].intensity) out.avg_stacks = uptime[p][b].avg_stacks;
      out.generation = generation[p];
      records[p].boons.push_back(std::move(out));
    }
  }
  // Any run of any boon counts, even one that lands on no player.
  return std::any_of(ids.begin(), ids.end(), [&](std::uint32_t id) { return !buffs.runs_of(id).empty(); });
}

}  // namespace tessar::analysis
