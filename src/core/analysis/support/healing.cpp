#include "analysis/support/healing.hpp"

namespace tessar::analysis {

using namespace evtc::kinds;

namespace {

// The add-on writes its records as state changes 40 and 49 and announces itself with a state
// change 40 whose source holds the signature and, above it, the add-on's record version.
constexpr std::uint8_t kDownedFlag = 0x20;
// is_offcycle read as a signed byte at 64 or above marks a non-primary record; a healer's
// non-primary records are used only when it has no primary ones, so one heal is not counted twice.
constexpr std::int8_t kFirstSecondaryMark = 64;

bool is_signature_event(const evtc::CombatEvent& e) {
  if (e.is_statechange != kExtension || e.pad != 0) return false;
  if (std::uint32_t(e.src_agent) != kHealingSignature) return false;
  const std::uint64_t version = (e.src_agent >> 32) & 0xFFFFFFu;
  return version == 1 || version == 2;
}

// A heal or barrier event before it is credited to a player.
struct Candidate {
  std::uint64_t time;
  std::uint64_t healer_agent;
  std::uint64_t target_agent;
  std::uint64_t amount;
  std::uint32_t skill_id;
  std::uint16_t master_instance_id;
  bool direct;
  bool barrier;
  bool downed;
  bool primary;
};

// Reads one add-on record; false when it is not a heal on a friend or an end cannot be resolved.
bool read_candidate(const evtc::CombatEvent& e, const evtc::InstanceHistory& history, Candidate& c) {
  if (e.buff != 0) {
    if (e.value != 0 || e.buff_damage >= 0) return false;
    c.amount = std::uint64_t(-std::int64_t(e.buff_damage));
    c.downed = (e.is_offcycle & kDownedFlag) != 0;
  } else {
    if (e.value >= 0) return false;
    c.amount = std::uint64_t(-std::int64_t(e.value));
    c.downed = (e.is_offcycle & kDownedFlag) != 0 || (e.is_offcycle & 0x1F) == 1;
  }
  if (e.iff != 0) return false;  // healing an enemy is not support
  // The add-on's records name both ends by instance id.
  const auto healer = history.resolve(e.src_instance_id, e.time);
  if (!healer) return false;
  const auto target = history.resolve(e.dst_instance_id, e.time);
  if (!target) return false;
  c.time = e.time;
  c.healer_agent = *healer;
  c.target_agent = *target;
  c.skill_id = e.skill_id;
  c.master_instance_id = e.src_master_instance_id;
  c.direct = e.buff == 0;
  c.barrier = e.is_shields != 0;
  c.primary = std::int8_t(e.is_offcycle) < kFirstSecondaryMark;
  return true;
}

}  // namespace

// One scan of the add-on's state-change kinds both detects the add-on and collects its records;
// without the signature they are dropped.
HealRecords collect_heal_records(const AnalysisInput& in) {
  const evtc::InstanceHistory& history = in.history;
  const ActorLookups& actors = in.actors;
  HealRecords out;
  std::vector<Candidate> candidates;
  for (std::uint32_t pos : in.log.state_changes.of_any({kExtension, kExtensionCombat})) {
    const evtc::CombatEvent& e = in.events[pos];
    if (!out.present && is_signature_event(e)) out.present = true;
    if (e.pad != kHealingSignature) continue;
    Candidate c;
    if (read_candidate(e, history, c)) candidates.push_back(c);
  }
  if (!out.present || candidates.empty()) return out;

  // Healers (separately for healing and barrier) that have primary records drop their secondary ones.
  AddressIndex primary_heal;
  AddressIndex primary_barrier;
  for (const Candidate& c : candidates) {
    if (c.primary) (c.barrier ? primary_barrier : primary_heal).set(c.healer_agent, 1);
  }

  std::vector<HealRecord>& records = out.records;
  records.reserve(candidates.size());
  for (const Candidate& c : candidates) {
    if (!c.primary && (c.barrier ? primary_barrier : primary_heal).contains(c.healer_agent)) continue;
    // A pet's or spirit's heal is its master's.
    const std::uint32_t* healer = actors.player(c.healer_agent);
    if (!healer && c.master_instance_id != 0) {
      if (const auto master = history.resolve(c.master_instance_id, c.time)) healer = actors.player(*master);
    }
    if (!healer) continue;
    const std::uint32_t* target = actors.player(c.target_agent);
    records.push_back(HealRecord{
        std::int64_t(c.time),
        actors.player_keys[*healer],
        target ? actors.player_keys[*target] : c.target_agent,
        c.amount,
        c.skill_id,
        *healer,
        target ? std::int32_t(*target) : kNoActor,
        c.direct,
        c.barrier,
        c.downed,
    });
  }
  return out;
}

void compute_healing(const HealRecords& heals, PlayerRecords players) {
  if (!heals.present) return;
  for (report::PlayerOut& p : players) p.healing.emplace();
  for (const HealRecord& r : heals.records) {
    report::HealingOut& h = *players[r.healer_index].healing;
    if (r.barrier) {
      h.barrier_out += r.amount;
      continue;
    }
    h.healing_out_total += r.amount;
    if (r.target == r.healer) h.healing_out_self += r.amount;
    if (r.downed) h.downed_healing_out += r.amount;
  }
  for (report::PlayerOut& p : players) p.healing->healing_out_allies = p.healing->healing_out_total - p.healing->healing_out_self;
}

}  // namespace tessar::analysis
