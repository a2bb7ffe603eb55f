#include "analysis/damage_mods/damage_mods.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/actors/actors.hpp"
#include "analysis/buffs/events.hpp"
#include "analysis/buffs/simulator.hpp"
#include "analysis/buffs/stack_catalog.hpp"
#include "analysis/damage_mods/catalog.hpp"
#include "evtc/classify.hpp"
#include "evtc/game_ids.hpp"

namespace tessar::analysis {

using namespace mods;

namespace {

// ---- selection, once per log ----

// The game build the log states, 0 when it states none.
std::uint64_t game_build(const evtc::ParsedLog& log) {
  for (std::uint32_t pos : log.state_changes.of(evtc::kinds::kGameBuild)) {
    if (log.events[pos].src_agent != 0) return log.events[pos].src_agent;
  }
  return 0;
}

// The header's build text as a signed decimal number (an optional sign, then digits only); the
// smallest date when it is not one.
std::int64_t log_date(std::string_view text) {
  constexpr std::int64_t kNoDate = std::numeric_limits<std::int64_t>::min();
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
  if (text.empty()) return kNoDate;
  std::int64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return kNoDate;
    const int digit = ch - '0';
    if (v > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return kNoDate;
    v = v * 10 + digit;
  }
  return negative ? -v : v;
}

bool selected(const ModifierDef& d, std::uint64_t build, std::int64_t date, bool wvw) {
  if (build < d.build_first || build >= d.build_end) return false;
  if (date < d.date_first || date >= d.date_end) return false;
  const std::uint8_t m = d.mode;
  const bool mode_ok = wvw ? (m == kWvW || m == kAllModes || m == kSPvPWvW || m == kPvEWvW)
                           : (m == kPvE || m == kAllModes || m == kPvEWvW || m == kPvEInstance || m == kPvESPvP);
  if (!mode_ok || d.disabled) return false;
  if (wvw && (d.buff_kind & 0xFF) == kGatedBuffList) return false;
  const std::uint8_t kind = d.buff_kind & 0xFF;
  if ((kind == kBuffList || kind == kGatedBuffList) && (d.buff_kind >> 8) != 0) return false;
  return !d.approximate || (!wvw && m == kAllModes);
}

bool applies_to(const ModifierDef& d, const wvw::PlayerActor& p) {
  if (d.everyone || d.source != kProfession || d.source_name == p.profession) return true;
  if (!p.elite_spec.empty()) return d.source_name == p.elite_spec;
  return d.source_name == "Base" + p.profession + "Only";
}

// The definitions chosen for this log's game build, date and game mode, in catalog order.
std::vector<const ModifierDef*> selected_definitions(const evtc::ParsedLog& log, const wvw::FightContext& context) {
  const bool wvw = context.kind == "wvw";
  const std::uint64_t build = game_build(log);
  const std::int64_t date = log_date(log.build);
  std::vector<const ModifierDef*> defs;
  for (const ModifierDef& d : modifier_catalog()) {
    if (selected(d, build, date, wvw)) defs.push_back(&d);
  }
  return defs;
}

bool reads_buffs(const ModifierDef& d) {
  const std::uint8_t kind = d.buff_kind & 0xFF;
  return kind == kBuffList || kind == kGatedBuffList;
}

void sort_unique(std::vector<std::uint32_t>& ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

// Every buff whose stacks the definitions read, ascending.
std::vector<std::uint32_t> buff_ids_of(const std::vector<const ModifierDef*>& defs) {
  std::vector<std::uint32_t> ids;
  for (const ModifierDef* d : defs) {
    if (reads_buffs(*d)) ids.insert(ids.end(), d->buffs.begin(), d->buffs.begin() + d->buff_count);
  }
  sort_unique(ids);
  return ids;
}

// Where `buff_id` is or would be in the ascending `ids`.
std::size_t position_in(const std::vector<std::uint32_t>& ids, std::uint32_t buff_id) {
  return std::size_t(std::lower_bound(ids.begin(), ids.end(), buff_id) - ids.begin());
}

std::int32_t signed_id(const ModifierDef& d) {
  return d.direction == kIncoming ? -std::int32_t(d.id) : std::int32_t(d.id);
}

// ---- buff stacks ----

bool is_boon(std::uint32_t buff_id) {
  return std::any_of(evtc::kBoons.begin(), evtc::kBoons.end(), [&](const evtc::BoonRow& b) { return b.id == buff_id; });
}

// Stack timelines of the tracked buffs on every player, and of the buffs read on the enemy side
// (`enemy_ids`, a subset of `buff_ids`) on every enemy actor: enemies often outnumber the squad,
// and most definitions read only the player's own buffs. A player's row of a buff that is not a
// boon is simulated only where `player_reads` (by player, then position in `buff_ids`) asks for
// it: most of the catalog's buffs belong to a few professions.
class StackTimelines {
 public:
  StackTimelines(const evtc::ParsedLog& log, const BuffEventList& buffs, BoonTimelines boons,
                 const ActorLookups& actors, std::vector<std::uint32_t> buff_ids,
                 const std::vector<bool>& player_reads, const std::vector<std::uint32_t>& enemy_ids)
      : ids_(std::move(buff_ids)), players_(actors.player_keys.size()) {
    const std::int64_t end = log.events.empty() ? 0 : std::int64_t(log.events.back().time);
    const std::size_t enemies = actors.enemy_keys.size();
    // The boon pass has simulated the players' boons from the same events, with the same capacity
    // and stacking (the stack catalog agrees with the boon table) up to the same end, the last
    // event: those rows are its timelines, the other buffs are simulated here.
    rows_.reserve((players_ + enemies) * ids_.size());
    std::vector<std::uint32_t> simulated;
    for (std::size_t b = 0; b < ids_.size(); ++b) {
      bool read = false;
      for (std::size_t p = 0; p < players_ && !read; ++p) read = player_reads[p * ids_.size() + b];
      if (read && !is_boon(ids_[b])) simulated.push_back(ids_[b]);
    }
    simulate(group_buff_events(buffs, simulated, actors.player_alias, players_), simulated, players_,
             buffs.capacities, end, &player_reads);
    simulate(group_buff_events(buffs, enemy_ids, actors.enemy_alias, enemies), enemy_ids, enemies, buffs.capacities,
             end, nullptr);
    for (std::size_t b = 0; b < evtc::kBoons.size(); ++b) {
      const std::size_t pos = position(evtc::kBoons[b].id);
      if (pos == ids_.size() || ids_[pos] != evtc::kBoons[b].id) continue;
      for (std::size_t p = 0; p < players_; ++p) rows_[p * ids_.size() + pos].line = std::move(boons.of(p, b));
    }
  }

  std::size_t position(std::uint32_t buff_id) const { return position_in(ids_, buff_id); }
  // One actor's stack timeline of one buff, read at hit times.
  struct Row {
    StackTimeline line;
    std::size_t seen = 0;  // points at or before the last time asked
    // The count over [from, until), the stretch between two points around the last time asked;
    // several definitions read one buff at one hit, and the next hit is often in the same stretch.
    std::int64_t from = 0, until = 0;
    std::int32_t count = 0;

    // The count of the last point at or before t, as stacks_at reads it.
    std::int32_t at(std::int64_t t) { return t >= from && t < until ? count : move_to(t); }

    // Hits come nearly in time order, so the cursor moves forward and a search happens only when
    // t goes back.
    std::int32_t move_to(std::int64_t t) {
      if (seen > 0 && line[seen - 1].time > t) {
        seen = std::size_t(std::upper_bound(line.begin(), line.begin() + seen, t,
                                            [](std::int64_t v, const StackPoint& p) { return v < p.time; }) -
                           line.begin());
      }
      while (seen < line.size() && line[seen].time <= t) ++seen;
      from = seen == 0 ? std::numeric_limits<std::int64_t>::min() : line[seen - 1].time;
      until = seen < line.size() ? line[seen].time : std::numeric_limits<std::int64_t>::max();
      count = seen == 0 ? 0 : line[seen - 1].stacks;
      return count;
    }
  };

  // Whether a player never carries the buff at `buff_pos` in the whole log.
  bool never_on_player(std::size_t player, std::size_t buff_pos) const {
    return rows_[player * ids_.size() + buff_pos].line.empty();
  }

  // The rows of a player (is_player) or enemy actor index, one per tracked buff by position.
  Row* rows_of(bool is_player, std::size_t actor) {
    return rows_.data() + (is_player ? actor : players_ + actor) * ids_.size();
  }

 private:
  // One row per tracked buff for each actor of `groups`, which holds the lists of `simulated`
  // (ascending, within ids_); the other rows, and those `reads` (when given) does not ask for, stay
  // empty. The log's own capacity, else the stack catalog's, else the usual default; intensity by
  // kind.
  void simulate(const GroupedBuffEvents& groups, const std::vector<std::uint32_t>& simulated, std::size_t actors,
                const CapacityMap& capacities, std::int64_t end, const std::vector<bool>* reads) {
    std::vector<std::uint32_t> capacity;
    std::vector<bool> intensity;
    for (std::uint32_t id : simulated) {
      const BuffStackInfo* info = find_buff_stack(id);
      const auto own = capacities.find(id);
      capacity.push_back(own != capacities.end() ? own->second : info ? info->capacity : default_buff_capacity(id));
      intensity.push_back(info && kind_stacks_in_intensity(info->kind));
    }
    for (std::size_t a = 0; a < actors; ++a) {
      std::size_t g = 0;  // position in `simulated`
      for (std::size_t b = 0; b < ids_.size(); ++b) {
        Row& row = rows_.emplace_back();
        if (g == simulated.size() || simulated[g] != ids_[b]) continue;
        const auto list = groups.of(a, g);
        if (!list.empty() && (!reads || (*reads)[a * ids_.size() + b])) {
          row.line = simulate_stacks(list, capacity[g], intensity[g], end);
        }
        ++g;
      }
    }
  }

  std::vector<std::uint32_t> ids_;  // ascending
  std::size_t players_;
  std::vector<Row> rows_;  // players' rows, then enemies'; one per tracked buff each
};

// ---- per hit ----

// The actors one agent address belongs to: a player index and an enemy index, kNoActor for none.
struct AgentActors {
  std::int32_t player = kNoActor;
  std::int32_t enemy = kNoActor;
};

// The damage a player's hits sum to, in one family (own, with minions, incoming).
struct Totals {
  std::uint64_t all = 0, power = 0, strike = 0, condition = 0, life_leech = 0;

  std::uint64_t of(std::uint8_t type) const {
    switch (type) {
      case kAll: return all;
      case kPower: return power;
      case kStrike: return strike;
      case kCondition: return condition;
      case kLifeLeech: return life_leech;
      case kStrikeCondition: return strike + condition;
      case kConditionLifeLeech: return condition + life_leech;
      case kStrikeLifeLeech: return strike + life_leech;
      default: return strike + condition + life_leech;
    }
  }
};

// A hit's type as the gates see it: direct, condition (its skill is one) and life leech, one bit
// each.
constexpr std::size_t kHitTypes = 8;
constexpr std::size_t kDirect = 1, kConditionSkill = 2, kLifeLeechHit = 4;
std::size_t hit_type(const evtc::HitClass& c) {
  return (c.direct ? kDirect : 0) | (c.kind == evtc::HitKind::condition ? kConditionSkill : 0) |
         (c.life_leech ? kLifeLeechHit : 0);
}

// Adds `amount` of hits of one type: direct hits are strike and power, a condition's are
// condition, the others power, and life leech when they leech.
void add_to(Totals& t, std::size_t type, std::uint64_t amount) {
  t.all += amount;
  if (type & kDirect) {
    t.strike += amount;
    t.power += amount;
  } else if (type & kConditionSkill) {
    t.condition += amount;
  } else {
    t.power += amount;
    if (type & kLifeLeechHit) t.life_leech += amount;
  }
}

bool type_gate(std::uint8_t applied_on, std::size_t type) {
  const bool s = type & kDirect, c = type & kConditionSkill, l = type & kLifeLeechHit;
  switch (applied_on) {
    case kAll: return true;
    case kStrike: return s;
    case kCondition: return c;
    case kLifeLeech: return l;
    case kStrikeCondition: return s || c;
    case kConditionLifeLeech: return c || l;
    case kStrikeLifeLeech: return s || l;
    case kStrikeConditionLifeLeech: return s || c || l;
    default: return !c;
  }
}

// The three kinds of hit a direction gate tells apart.
enum HitSide : std::uint8_t { kOwnHit = 0, kMinionHit = 1, kIncomingHit = 2 };

bool direction_gate(std::uint8_t direction, HitSide side) {
  switch (direction) {
    case kPlayerOnly: return side == kOwnHit;
    case kMinionsOnly: return side == kMinionHit;
    case kIncoming: return side == kIncomingHit;
    default: return side != kIncomingHit;
  }
}

// The gain of p percent per unit for u units under a stack mode; NaN when the mode skips.
double gain_for(const ModifierDef& d, std::int32_t u) {
  constexpr double skip = std::numeric_limits<double>::quiet_NaN();
  const double p = d.gain;
  switch (d.stack_mode) {
    case kPresent: return u == 0 ? skip : p;
    case kPerStack: return p * u;
    case kAbsent: return u > 0 ? skip : p;
    case kPerStackPlusAddend: return p * u + d.addend;
    case kCompounding: return (std::pow(1.0 + p / 100.0, u) * 100.0) - 100.0;
    case kAtLeast: return u < std::int32_t(d.threshold) ? skip : p;
    case kAtMost: return u > std::int32_t(d.threshold) ? skip : p;
    case kExactly: return u != std::int32_t(d.threshold) ? skip : p;
    default: return skip;
  }
}

// The share of a hit's damage a definition claims for u units: p / (p + 100), or all of it for a
// counter; nothing when its stack mode skips or the share is 0.
std::optional<double> gain_fraction(const ModifierDef& d, std::int32_t u) {
  const double gain = gain_for(d, u);
  const double fraction = d.counter ? 1.0 : gain / (gain + 100.0);
  if (std::isnan(gain) || fraction == 0.0 || std::isnan(fraction)) return std::nullopt;
  return fraction;
}

// How a definition finds its units on a hit.
enum class Reading : std::uint8_t {
  kOwnStacks,       // the stacks of its one buff on the player
  kOtherStacks,     // ... on the enemy on the other side of the hit
  kOwnDistinct,     // how many of its buffs the player carries
  kOtherDistinct,   // ... the enemy carries
  kSkill,           // all of the hits of one skill
  kFixed,           // no buff to read: one unit
};

// The predicates decided by the hit alone, one bit each by kind; a hit works them out once, when
// a definition first asks, and a definition tests them with one mask.
std::uint32_t predicate_bit(std::uint32_t kind) {
  return std::uint32_t(1) << (kind <= kAgainstBarrier ? kind : std::uint32_t(kAgainstDowned));
}

std::uint32_t predicate_bits(const evtc::CombatEvent& e, const evtc::HitClass& c) {
  const bool against_barrier = e.is_shields != 0 && (c.direct ? e.overstack_value != 0 : c.amount != 0);
  return ((e.is_moving & 1) != 0 ? predicate_bit(kSourceMoving) : 0) |
         ((e.is_moving & 2) != 0 ? predicate_bit(kTargetMoving) : 0) | (e.is_ninety != 0 ? predicate_bit(kNinety) : 0) |
         (e.is_fifty != 0 ? predicate_bit(kFifty) : 0) | (c.critical ? predicate_bit(kCritical) : 0) |
         (c.glancing ? predicate_bit(kGlancing) : 0) | (e.is_flanking != 0 ? predicate_bit(kFlanking) : 0) |
         (against_barrier ? predicate_bit(kAgainstBarrier) : 0) | (c.against_downed ? predicate_bit(kAgainstDowned) : 0);
}
constexpr std::uint32_t kBitsUnknown = std::uint32_t(1) << 31;

// A selected definition as the per-hit loop reads it.
constexpr double kNoShare = std::numeric_limits<double>::quiet_NaN();  // a skip; no share is NaN
struct Prepared {
  const ModifierDef* def;
  std::size_t slot;
  std::uint32_t gates;  // bit side * kHitTypes + type: the hits its direction and type gates let through
  std::uint32_t needs = 0;  // the predicate bits that must all hold
  bool checks_skill_or_target = false;  // it has a kSkill or kTargetWithout predicate
  bool plain = false;  // reads one buff's stacks on the player, with no predicate: most do
  // Per predicate, the position of a kTargetWithout buff among the tracked ones; kUntracked for one
  // the stacks do not track, which is taken as absent.
  std::array<std::size_t, 2> without_pos{};
  std::uint8_t kind;    // its buff kind
  Reading reading = Reading::kFixed;
  std::array<std::uint8_t, 12> buff_pos;  // of its buffs among the tracked ones
  // gain_fraction for 0 to 31 units, worked out once: most hits see a few stacks.
  std::array<double, 32> known_shares;

  // The share for `units`, NaN when there is none.
  double share(std::int32_t units) const {
    if (std::uint32_t(units) < known_shares.size()) return known_shares[std::uint32_t(units)];
    return gain_fraction(*def, units).value_or(kNoShare);
  }
};

constexpr std::size_t kUntracked = std::numeric_limits<std::size_t>::max();

// Whether a hit meets a definition's kSkill and kTargetWithout predicates (the others are in the
// hit's predicate bits); `target_rows` are the stack rows of the hit's target.
bool skill_and_target_hold(const Prepared& p, const evtc::CombatEvent& e, StackTimelines::Row* target_rows,
                           std::int64_t t) {
  const ModifierDef& d = *p.def;
  for (std::size_t i = 0; i < d.predicate_count; ++i) {
    const Predicate& pred = d.predicates[i];
    if (pred.kind == kSkill && e.skill_id != pred.parameter) return false;
    if (pred.kind == kTargetWithout && p.without_pos[i] != kUntracked && target_rows[p.without_pos[i]].at(t) > 0) {
      return false;
    }
  }
  return true;
}

struct Figures {
  std::uint32_t hit_count = 0;
  std::uint32_t total_hit_count = 0;
  double damage_gain = 0.0;
};

// A player's figures, in all or against one enemy: its hits by side and type, and from `first`
// on in a flat list, one Figures for each of the player's figure slots (the slots, signed ids of
// the selected catalog, of the definitions that can gain for it). Every definition whose gates let
// a side and type through counts those hits in its total_hit_count, and the families' damage
// totals are their sums: both are added up once at the end rather than per hit.
struct FigureSet {
  std::size_t first = 0;
  // The hits and damage of one side and type side by side: a big fight's hits land on per-enemy
  // sets in no order, and each then costs one cache line rather than two.
  struct Gated {
    std::uint64_t damage = 0;
    std::uint32_t hits = 0;
  };
  std::array<std::array<Gated, kHitTypes>, 3> gated{};

  void count(std::size_t side, std::size_t type, std::uint64_t amount) {
    Gated& g = gated[side][type];
    ++g.hits;
    g.damage += amount;
  }
};

// The number of each (player, enemy index) pair's figure set, kNoSet before the pair meets: in a
// table of players x enemies when that is small, the usual case, else by hash, as most pairs
// never meet.
class PairSets {
 public:
  static constexpr std::uint32_t kNoSet = ~std::uint32_t(0);

  PairSets(std::size_t players, std::size_t enemies)
      : enemies_(enemies), table_(players * enemies <= kTableLimit ? players * enemies : 0, kNoSet) {}

  std::uint32_t find(std::uint32_t player, std::uint32_t enemy) const {
    if (!table_.empty()) return table_[player * enemies_ + enemy];
    const std::uint32_t* n = hashed_.find(std::uint64_t(player) << 32 | enemy);
    return n ? *n : kNoSet;
  }
  void set(std::uint32_t player, std::uint32_t enemy, std::uint32_t n) {
    if (!table_.empty()) {
      table_[player * enemies_ + enemy] = n;
    } else {
      hashed_.set(std::uint64_t(player) << 32 | enemy, n);
    }
  }

 private:
  static constexpr std::size_t kTableLimit = std::size_t(1) << 20;  // 4 MB
  std::size_t enemies_;
  std::vector<std::uint32_t> table_;
  AddressIndex hashed_;
};

double three_decimals(double x) { return std::nearbyint(x * 1000.0) / 1000.0; }  // ties to even

std::string description_of(const ModifierDef& d) {
  std::string text(d.description);
  switch (d.direction) {
    case kPlayerOnly: text += "<br>No Minions"; break;
    case kMinionsOnly: text += "<br>Minions only"; break;
    case kIncoming: break;
    default: text += "<br>Actor + Minions"; break;
  }
  text += "<br>Applied on ";
  text += damage_type_name(d.applied_on);
  text += "<br>Compared against ";
  text += damage_type_name(d.compared_against);
  if (d.counter) {
    text += "<br>Counter";
  } else if (d.stack_mode == kNever) {
    text += "<br>Non multiplier";
  }
  if (d.approximate) text += "<br>Approximate";
  return text;
}

constexpr std::string_view kIconBase = "https://wiki.guildwars2.com/wiki/Special:FilePath/";

report::ModifierInfo info_of(const ModifierDef& d) {
  report::ModifierInfo i;
  i.name = d.name;
  i.icon = std::string(kIconBase).append(d.icon).append(".png");
  i.description = description_of(d);
  i.non_multiplier = d.stack_mode == kNever && !d.counter;
  i.is_counter = d.counter;
  i.skill_based = d.stack_mode == kNever;
  i.approximate = d.approximate;
  i.incoming = d.direction == kIncoming;
  return i;
}

// The uses with a hit, split by direction, of a set whose figures are `figures` by the player's
// figure slots `slots`; slots ascend by signed id, so both lists do too.
void uses_of(const FigureSet& set, std::span<const Figures> figures, std::span<const std::size_t> slots,
             const std::vector<const ModifierDef*>& slot_def, std::vector<report::ModifierUse>& outgoing,
             std::vector<report::ModifierUse>& incoming) {
  // The families: the player's own hits, with its minions', and the hits it took.
  Totals own, with_minions, incoming_hits;
  for (std::size_t type = 0; type < kHitTypes; ++type) {
    add_to(own, type, set.gated[kOwnHit][type].damage);
    add_to(with_minions, type, set.gated[kOwnHit][type].damage + set.gated[kMinionHit][type].damage);
    add_to(incoming_hits, type, set.gated[kIncomingHit][type].damage);
  }
  // Each list is sized once: there are a few hundred of them per player on a big log.
  std::size_t outgoing_uses = 0, incoming_uses = 0;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    if (figures[k].hit_count != 0) ++(signed_id(*slot_def[slots[k]]) < 0 ? incoming_uses : outgoing_uses);
  }
  outgoing.reserve(outgoing_uses);
  incoming.reserve(incoming_uses);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const Figures& f = figures[k];
    if (f.hit_count == 0) continue;
    const ModifierDef& d = *slot_def[slots[k]];
    const Totals& family = d.direction == kPlayerOnly ? own : d.direction == kIncoming ? incoming_hits : with_minions;
    report::ModifierUse u{signed_id(d), f.hit_count, f.total_hit_count, three_decimals(f.damage_gain),
                          family.of(d.compared_against)};
    (u.id < 0 ? incoming : outgoing).push_back(u);
  }
}

}  // namespace

std::vector<std::uint32_t> modifier_buff_ids(const evtc::ParsedLog& log, const wvw::FightContext& context) {
  return buff_ids_of(selected_definitions(log, context));
}

void compute_damage_mods(const evtc::ParsedLog& log, const wvw::FightContext& context,
                         const evtc::InstanceHistory& history, const BuffEventList& buffs, BoonTimelines boons,
                         bool per_target, report::Report& report) {
  // The selected definitions in catalog order, and one slot per signed id among them, ascending;
  // a slot keeps the first selected definition of its id.
  const std::vector<const ModifierDef*> defs = selected_definitions(log, context);
  std::map<std::int32_t, const ModifierDef*> first_of;
  for (const ModifierDef* d : defs) first_of.emplace(signed_id(*d), d);
  std::vector<const ModifierDef*> slot_def;
  std::map<std::int32_t, std::size_t> slot_of;
  for (const auto& [id, d] : first_of) {
    slot_of.emplace(id, slot_def.size());
    slot_def.push_back(d);
  }

  const std::vector<std::uint32_t> buff_ids = buff_ids_of(defs);
  // Per definition: its slot, its gates, the positions of its buffs and its shares for the usual
  // unit counts.
  std::vector<Prepared> prepared;
  prepared.reserve(defs.size());
  for (const ModifierDef* d : defs) {
    Prepared p{d, slot_of.at(signed_id(*d)), 0, 0, false, false, {}, std::uint8_t(d->buff_kind & 0xFF), Reading::kFixed, {}, {}};
    if (p.kind == kBuffList) {
      p.reading = d->count_distinct ? (d->gain_on_target ? Reading::kOtherDistinct : Reading::kOwnDistinct)
                                    : (d->gain_on_target ? Reading::kOtherStacks : Reading::kOwnStacks);
    } else if (p.kind == kSkillKind) {
      p.reading = Reading::kSkill;
    }
    for (std::size_t i = 0; i < d->predicate_count; ++i) {
      const std::uint32_t kind = d->predicates[i].kind;
      if (kind == kSkill || kind == kTargetWithout) {
        p.checks_skill_or_target = true;
        const std::uint32_t buff = d->predicates[i].parameter;
        const std::size_t pos = position_in(buff_ids, buff);
        if (kind == kTargetWithout) p.without_pos[i] = pos < buff_ids.size() && buff_ids[pos] == buff ? pos : kUntracked;
      } else {
        p.needs |= predicate_bit(kind);
      }
    }
    p.plain = p.reading == Reading::kOwnStacks && p.needs == 0 && !p.checks_skill_or_target;
    for (HitSide side : {kOwnHit, kMinionHit, kIncomingHit}) {
      if (!direction_gate(d->direction, side)) continue;
      for (std::size_t type = 0; type < kHitTypes; ++type) {
        if (type_gate(d->applied_on, type)) p.gates |= std::uint32_t(1) << (side * kHitTypes + type);
      }
    }
    for (std::size_t i = 0; i < d->buff_count; ++i) p.buff_pos[i] = std::uint8_t(position_in(buff_ids, d->buffs[i]));
    for (std::size_t u = 0; u < p.known_shares.size(); ++u) {
      p.known_shares[u] = gain_fraction(*d, std::int32_t(u)).value_or(kNoShare);
    }
    prepared.push_back(p);
  }
  // Per player, the definitions that apply to it, flat: player i's are [applicable_start[i],
  // applicable_start[i + 1]).
  const std::size_t player_count = context.players.size();
  std::vector<const Prepared*> applicable;
  std::vector<std::size_t> applicable_start{0};
  for (std::size_t i = 0; i < player_count; ++i) {
    for (const Prepared& p : prepared) {
      if (applies_to(*p.def, context.players[i])) applicable.push_back(&p);
    }
    applicable_start.push_back(applicable.size());
  }
  auto applicable_to = [&](std::size_t player) {
    return std::span<const Prepared* const>(applicable.data() + applicable_start[player],
                                            applicable_start[player + 1] - applicable_start[player]);
  };

  // The buffs read on each player, and on enemies those read on the other side of a hit (an
  // on-target definition's, and the "target without" buff of an outgoing one), by the definitions
  // that apply to some player: the others are never asked.
  std::vector<bool> player_reads(player_count * buff_ids.size(), false);
  std::vector<std::uint32_t> enemy_ids;
  for (std::size_t i = 0; i < player_count; ++i) {
    auto read_on_player = [&](std::uint32_t id) {
      const std::size_t pos = position_in(buff_ids, id);
      if (pos < buff_ids.size() && buff_ids[pos] == id) player_reads[i * buff_ids.size() + pos] = true;
    };
    for (const Prepared* p : applicable_to(i)) {
      const ModifierDef& d = *p->def;
      for (std::size_t b = 0; reads_buffs(d) && b < d.buff_count; ++b) {
        if (d.gain_on_target) {
          enemy_ids.push_back(d.buffs[b]);
        } else {
          read_on_player(d.buffs[b]);
        }
      }
      for (std::size_t k = 0; k < d.predicate_count; ++k) {
        if (d.predicates[k].kind != kTargetWithout) continue;
        if (d.direction == kIncoming) {
          read_on_player(d.predicates[k].parameter);
        } else {
          enemy_ids.push_back(d.predicates[k].parameter);
        }
      }
    }
  }
  sort_unique(enemy_ids);
  // A "target without" buff that no definition counts is not simulated: it reads as absent.
  std::erase_if(enemy_ids, [&](std::uint32_t id) { return !std::binary_search(buff_ids.begin(), buff_ids.end(), id); });

  const ActorLookups actors = build_actor_lookups(context);
  StackTimelines stacks(log, buffs, std::move(boons), actors, buff_ids, player_reads, enemy_ids);

  // Per player, side and type of a hit, the applicable definitions that pass its gates and can
  // gain for the player, flat like the above by key (player * 3 + side) * kHitTypes + type. A
  // definition never gains when it gates its buffs (none in the catalog does), or when it reads
  // only the player's own buffs, which the player never carries, and skips at zero units. Most
  // players carry few of the catalog's buffs, and the per-hit loop below is the pass's cost.
  auto never_gains = [&](const Prepared& p, std::size_t player) {
    const ModifierDef& d = *p.def;
    if (p.kind == kGatedBuffList) return true;
    if (p.reading == Reading::kFixed) return std::isnan(p.share(1));
    if (p.kind != kBuffList || d.gain_on_target) return false;
    const std::size_t read = d.count_distinct ? d.buff_count : 1;
    for (std::size_t i = 0; i < read; ++i) {
      if (!stacks.never_on_player(player, p.buff_pos[i])) return false;
    }
    return std::isnan(p.share(0));
  };
  // Each with its figure's position among the player's figure slots (those of its definitions that
  // can gain, ascending, flat like the above: player i's are [figure_start[i], figure_start[i +
  // 1])). A set keeps figures for those slots only, so that the per-enemy sets of a big fight, hit
  // in no order, stay small.
  struct Live {
    const Prepared* prepared;
    std::size_t figure;
  };
  std::vector<Live> live;
  std::vector<std::size_t> live_start{0};
  std::vector<std::size_t> figure_slots;
  std::vector<std::size_t> figure_start{0};
  for (std::size_t i = 0; i < player_count; ++i) {
    std::vector<const Prepared*> can_gain;
    for (const Prepared* p : applicable_to(i)) {
      if (!never_gains(*p, i)) {
        can_gain.push_back(p);
        figure_slots.push_back(p->slot);
      }
    }
    const auto own_slots = figure_slots.begin() + std::ptrdiff_t(figure_start.back());
    std::sort(own_slots, figure_slots.end());
    figure_slots.erase(std::unique(own_slots, figure_slots.end()), figure_slots.end());
    for (std::size_t key = 0; key < 3 * kHitTypes; ++key) {
      for (const Prepared* p : can_gain) {
        if (!(p->gates >> key & 1)) continue;
        live.push_back({p, std::size_t(std::lower_bound(own_slots, figure_slots.end(), p->slot) - own_slots)});
      }
      live_start.push_back(live.size());
    }
    figure_start.push_back(figure_slots.size());
  }
  auto figure_count = [&](std::size_t player) { return figure_start[player + 1] - figure_start[player]; };

  std::vector<FigureSet> figures(player_count);
  for (std::size_t i = 0; i < player_count; ++i) figures[i].first = figure_start[i];
  std::vector<Figures> player_figures(figure_slots.size());
  // Per (player, enemy index) pair that met, its figures, and the pair (player << 32 | enemy).
  std::vector<FigureSet> target_sets;
  std::vector<Figures> target_figures;
  std::vector<std::uint64_t> set_pairs;
  PairSets set_of_pair(player_count, actors.enemy_keys.size());
  std::uint64_t last_pair = ~std::uint64_t(0);
  FigureSet* last_set = nullptr;

  // Every actor address with the player and the enemy it names (each maybe none): a hit's two
  // agents take one look-up each rather than one per table.
  std::vector<AgentActors> agents{AgentActors{}};  // the first names no actor: every other address
  AddressIndex agent_row;
  actors.player_alias.for_each([&](std::uint64_t addr, std::uint32_t i) {
    agent_row.set(addr, std::uint32_t(agents.size()));
    agents.push_back({std::int32_t(i), kNoActor});
  });
  actors.enemy_alias.for_each([&](std::uint64_t addr, std::uint32_t i) {
    if (const std::uint32_t* row = agent_row.find(addr)) {
      agents[*row].enemy = std::int32_t(i);
    } else {
      agent_row.set(addr, std::uint32_t(agents.size()));
      agents.push_back({kNoActor, std::int32_t(i)});
    }
  });
  auto agent_actors = [&](std::uint64_t addr) -> const AgentActors& {
    const std::uint32_t* row = agent_row.find(addr);
    return agents[row ? *row : 0];
  };
  // A skill's hits on several targets, and a condition's ticks, come one after another: each side
  // keeps its last look-up.
  struct LastLookUp {
    std::uint64_t addr = 0;
    const AgentActors* actors = nullptr;
  };
  LastLookUp last_src, last_dst;
  auto agent_actors_cached = [&](LastLookUp& last, std::uint64_t addr) -> const AgentActors& {
    if (last.actors == nullptr || last.addr != addr) last = {addr, &agent_actors(addr)};
    return *last.actors;
  };

  const bool new_encoding = evtc::new_event_encoding(log.build);
  for (const evtc::CombatEvent& e : log.events) {
    if (!evtc::is_damage_event(e) || e.result == evtc::kinds::kResultCrowdControl) continue;
    const evtc::HitClass c = evtc::classify_hit(e, new_encoding);
    if (c.outcome != evtc::HitOutcome::hit) continue;

    // Outgoing when the target is an enemy (by the player or its minion), incoming when it is a player.
    // The target first: most other hits are on neither side and need no second look-up.
    const AgentActors& dst = agent_actors_cached(last_dst, e.dst_agent);
    if (dst.enemy == kNoActor && dst.player == kNoActor) continue;
    const AgentActors& src = agent_actors_cached(last_src, e.src_agent);
    std::uint32_t player;
    bool own = false, incoming = false;
    if (dst.enemy != kNoActor) {
      EventSides sides;
      sides.src_player = src.player;
      const auto who = attacker_of(e, sides, actors, history);
      if (!who) continue;
      player = *who;
      own = src.player != kNoActor;
    } else if (dst.player != kNoActor) {
      player = std::uint32_t(dst.player);
      incoming = true;
    } else {
      continue;
    }

    // The enemy on the other side of the hit, for the per-enemy figures and the target's buffs.
    const std::int32_t other_enemy = incoming ? src.enemy : dst.enemy;
    const HitSide side = incoming ? kIncomingHit : own ? kOwnHit : kMinionHit;
    const std::size_t type = hit_type(c);
    FigureSet& pf = figures[player];
    pf.count(side, type, c.amount);
    Figures* const own_figures = player_figures.data() + pf.first;
    Figures* target_figures_of_pair = nullptr;
    if (per_target && other_enemy != kNoActor) {
      const std::uint64_t pair = std::uint64_t(player) << 32 | std::uint32_t(other_enemy);
      if (pair != last_pair) {
        std::uint32_t index = set_of_pair.find(player, std::uint32_t(other_enemy));
        if (index == PairSets::kNoSet) {
          index = std::uint32_t(target_sets.size());
          set_of_pair.set(player, std::uint32_t(other_enemy), index);
          set_pairs.push_back(pair);
          target_sets.push_back(FigureSet{target_figures.size(), {}});
          target_figures.resize(target_figures.size() + figure_count(player));
        }
        last_pair = pair;
        last_set = &target_sets[index];
      }
      last_set->count(side, type, c.amount);
      target_figures_of_pair = target_figures.data() + last_set->first;
    }

    const std::int64_t t = std::int64_t(e.time);
    // Stacks on the player, or on the enemy on the other side (none for a non-actor). Several
    // definitions read one buff; its row's cursor makes a second read at the same time cheap.
    StackTimelines::Row* const own_rows = stacks.rows_of(true, player);
    StackTimelines::Row* const other_rows =
        other_enemy != kNoActor ? stacks.rows_of(false, std::size_t(other_enemy)) : nullptr;
    const std::size_t key = (std::size_t(player) * 3 + side) * kHitTypes + type;
    const auto* const first = live.data() + live_start[key];
    const auto* const last = live.data() + live_start[key + 1];
    const double amount = double(c.amount);
    std::uint32_t holds = kBitsUnknown;
    for (const Live* it = first; it != last; ++it) {
      const Prepared& p = *it->prepared;
      double fraction;
      if (p.plain) {
        fraction = p.share(own_rows[p.buff_pos[0]].at(t));
      } else {
        if (p.needs != 0) {
          if (holds == kBitsUnknown) holds = predicate_bits(e, c);
          if ((holds & p.needs) != p.needs) continue;
        }
        switch (p.reading) {
          case Reading::kOwnStacks: fraction = p.share(own_rows[p.buff_pos[0]].at(t)); break;
          case Reading::kOtherStacks: fraction = p.share(other_rows ? other_rows[p.buff_pos[0]].at(t) : 0); break;
          case Reading::kOwnDistinct:
          case Reading::kOtherDistinct: {
            std::int32_t units = 0;
            StackTimelines::Row* const rows = p.reading == Reading::kOwnDistinct ? own_rows : other_rows;
            for (std::size_t i = 0; rows && i < p.def->buff_count; ++i) units += rows[p.buff_pos[i]].at(t) > 0;
            fraction = p.share(units);
            break;
          }
          case Reading::kSkill:
            if (e.skill_id != p.def->skill_id) continue;
            fraction = 1.0;
            break;
          default: fraction = p.share(1); break;  // no buff to read: one unit
        }
      }
      if (std::isnan(fraction)) continue;
      // The hit's target is the enemy for outgoing hits, the player for incoming ones.
      if (p.checks_skill_or_target &&
          !skill_and_target_hold(p, e, incoming ? own_rows : other_rows, t)) {
        continue;
      }

      const double gain = amount * fraction;
      Figures& f = own_figures[it->figure];
      ++f.hit_count;
      f.damage_gain += gain;
      if (target_figures_of_pair) {
        Figures& tf = target_figures_of_pair[it->figure];
        ++tf.hit_count;
        tf.damage_gain += gain;
      }
    }
  }

  // Each definition counts every hit its gates let through; a definition that saw one is shown.
  std::vector<bool> touched(slot_def.size(), false);
  // A slot's position among the current player's figure slots, or -1.
  std::vector<std::ptrdiff_t> figure_of(slot_def.size(), -1);
  auto add_gated_hits = [&](std::size_t player, const FigureSet& set, Figures* set_figures) {
    std::uint32_t seen = 0;  // the gate bits of the sides and types with hits
    for (std::size_t key = 0; key < 3 * kHitTypes; ++key) {
      if (set.gated[key / kHitTypes][key % kHitTypes].hits != 0) seen |= std::uint32_t(1) << key;
    }
    for (const Prepared* p : applicable_to(player)) {
      std::uint32_t bits = p->gates & seen;
      if (bits == 0) continue;
      std::uint32_t n = 0;
      for (; bits != 0; bits &= bits - 1) {
        const int key = std::countr_zero(bits);
        n += set.gated[std::size_t(key) / kHitTypes][std::size_t(key) % kHitTypes].hits;
      }
      // A slot none of the player's definitions can gain in shows no use, so needs no count.
      if (figure_of[p->slot] >= 0) set_figures[figure_of[p->slot]].total_hit_count += n;
      touched[p->slot] = true;
    }
  };
  // Per player, the enemies it met in ascending key order.
  std::vector<std::vector<std::pair<std::uint64_t, std::uint32_t>>> met(player_count);
  for (std::uint32_t index = 0; index < set_pairs.size(); ++index) {
    met[set_pairs[index] >> 32].emplace_back(actors.enemy_keys[set_pairs[index] & 0xFFFFFFFF], index);
  }
  for (std::size_t i = 0; i < player_count; ++i) {
    const std::span<const std::size_t> slots(figure_slots.data() + figure_start[i], figure_count(i));
    for (std::size_t k = 0; k < slots.size(); ++k) figure_of[slots[k]] = std::ptrdiff_t(k);
    auto figures_of = [&](std::vector<Figures>& list, const FigureSet& set) { return list.data() + set.first; };
    report::DamageMods block;
    add_gated_hits(i, figures[i], figures_of(player_figures, figures[i]));
    uses_of(figures[i], {figures_of(player_figures, figures[i]), slots.size()}, slots, slot_def, block.outgoing,
            block.incoming);
    std::sort(met[i].begin(), met[i].end());
    block.per_target.reserve(met[i].size());
    for (const auto& [enemy, index] : met[i]) {
      const FigureSet& tf = target_sets[index];
      add_gated_hits(i, tf, figures_of(target_figures, tf));
      report::TargetModifierUses target{enemy, {}, {}};
      uses_of(tf, {figures_of(target_figures, tf), slots.size()}, slots, slot_def, target.outgoing, target.incoming);
      block.per_target.push_back(std::move(target));
    }
    report.players[i].damage_mods = std::move(block);
    for (std::size_t slot : slots) figure_of[slot] = -1;
  }
  std::map<std::int32_t, report::ModifierInfo> map;
  for (std::size_t s = 0; s < slot_def.size(); ++s) {
    if (touched[s]) map.emplace(signed_id(*slot_def[s]), info_of(*slot_def[s]));
  }
  report.damage_mod_map = std::move(map);
}

}  // namespace tessar::analysis
