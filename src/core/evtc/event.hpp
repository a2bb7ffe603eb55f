// The 64-byte combat event record and the facts about event kinds that reading needs.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace tessar::evtc {

static_assert(std::endian::native == std::endian::little, "event records are copied as stored (little-endian)");

// Field order and widths are the file's, so a record is copied straight from the image.
struct CombatEvent {
  std::uint64_t time;
  std::uint64_t src_agent;
  std::uint64_t dst_agent;
  std::int32_t value;
  std::int32_t buff_damage;
  std::uint32_t overstack_value;
  std::uint32_t skill_id;
  std::uint16_t src_instance_id;
  std::uint16_t dst_instance_id;
  std::uint16_t src_master_instance_id;
  std::uint16_t dst_master_instance_id;
  std::uint8_t iff;
  std::uint8_t buff;
  std::uint8_t result;
  std::uint8_t is_activation;
  std::uint8_t is_buff_remove;
  std::uint8_t is_ninety;
  std::uint8_t is_fifty;
  std::uint8_t is_moving;
  std::uint8_t is_statechange;
  std::uint8_t is_flanking;
  std::uint8_t is_shields;
  std::uint8_t is_offcycle;
  std::uint32_t pad;
};
static_assert(sizeof(CombatEvent) == 64, "CombatEvent must match the 64-byte record");
static_assert(alignof(CombatEvent) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "events are viewed in place in a heap buffer");

constexpr std::size_t kEventSize = 64;

// The values of the small event fields that the system tells apart, named once for every reader.
namespace kinds {

// State-change kinds (`is_statechange`).
inline constexpr std::uint8_t kChangeUp = 3;
inline constexpr std::uint8_t kChangeDead = 4;
inline constexpr std::uint8_t kChangeDown = 5;
inline constexpr std::uint8_t kSpawn = 6;
inline constexpr std::uint8_t kDespawn = 7;
inline constexpr std::uint8_t kHealthUpdate = 8;
inline constexpr std::uint8_t kLogStart = 9;  // `value`: the server's Unix time when recording began
inline constexpr std::uint8_t kPointOfView = 13;
inline constexpr std::uint8_t kGameBuild = 15;
inline constexpr std::uint8_t kBuffInitial = 18;  // a stack present when recording started
inline constexpr std::uint8_t kPosition = 19;
inline constexpr std::uint8_t kVelocity = 20;
inline constexpr std::uint8_t kFacing = 21;
inline constexpr std::uint8_t kTeamChange = 22;
inline constexpr std::uint8_t kMapId = 25;
inline constexpr std::uint8_t kStackActive = 27;
inline constexpr std::uint8_t kStackReset = 28;
inline constexpr std::uint8_t kGuild = 29;
inline constexpr std::uint8_t kBuffInformation = 30;
inline constexpr std::uint8_t kMarker = 37;
inline constexpr std::uint8_t kExtension = 40;  // the healing add-on's records
inline constexpr std::uint8_t kContentGuid = 46;
inline constexpr std::uint8_t kExtensionCombat = 49;
inline constexpr std::uint8_t kStunBreak = 56;
inline constexpr std::uint8_t kMissileCreate = 57;
inline constexpr std::uint8_t kMissileLaunch = 58;
inline constexpr std::uint8_t kMissileRemove = 59;
// The new encoding's dedicated kinds for casts and buff changes.
inline constexpr std::uint8_t kCastStart = 67;
inline constexpr std::uint8_t kCastEnd = 68;
inline constexpr std::uint8_t kBuffApply = 69;
inline constexpr std::uint8_t kBuffExtend = 70;
inline constexpr std::uint8_t kBuffRemoveSingle = 71;
inline constexpr std::uint8_t kBuffRemoveAll = 72;
inline constexpr std::uint8_t kWvwTeams = 74;
inline constexpr std::uint8_t kTickRate = 84;

// Strike results (`result`).
inline constexpr std::uint8_t kResultNormal = 0;
inline constexpr std::uint8_t kResultCritical = 1;
inline constexpr std::uint8_t kResultGlance = 2;
inline constexpr std::uint8_t kResultBlock = 3;
inline constexpr std::uint8_t kResultEvade = 4;
inline constexpr std::uint8_t kResultInterrupt = 5;
inline constexpr std::uint8_t kResultAbsorb = 6;  // read as invulnerable, like kResultInvulnerable
inline constexpr std::uint8_t kResultBlind = 7;   // a miss
inline constexpr std::uint8_t kResultKillingBlow = 8;
inline constexpr std::uint8_t kResultDowned = 9;
inline constexpr std::uint8_t kResultBreakbar = 10;
inline constexpr std::uint8_t kResultCrowdControl = 12;
inline constexpr std::uint8_t kResultInvulnerable = 13;
// The new encoding's buff damage that connected: 14 to 18, of which 16 and 18 are life leech.
inline constexpr std::uint8_t kResultBuffDamageFirst = 14;
inline constexpr std::uint8_t kResultLifeLeech = 16;
inline constexpr std::uint8_t kResultLifeLeechAlt = 18;
inline constexpr std::uint8_t kResultBuffDamageLast = 18;

// Casts in classic records (`is_activation`): 1 and 2 start a cast (2 under quickness), 3 to 6 end one.
inline constexpr std::uint8_t kCastStartNormal = 1;
inline constexpr std::uint8_t kCastStartQuickness = 2;
inline constexpr std::uint8_t kCastEndLast = 6;

// Buff removals in classic records (`is_buff_remove`).
inline constexpr std::uint8_t kRemoveAll = 1;
inline constexpr std::uint8_t kRemoveSingle = 2;

}  // namespace kinds

// A GUID event (state change 46) seen while reading, kept for marker and team look-ups.
struct ContentGuidEntry {
  std::uint32_t kind;          // content type clamped to at most 7
  std::uint32_t content_type;  // unclamped
  std::uint32_t content_id;
  std::array<std::uint8_t, 16> guid;
};

namespace detail {
// One flag per possible kind byte; kinds the tables do not name (including everything above 83)
// carry no agent, so unknown kinds are never repaired.
struct KindTable {
  bool flags[256] = {};
};

constexpr KindTable make_kind_table(std::initializer_list<std::pair<int, int>> ranges) {
  KindTable t{};
  for (auto [lo, hi] : ranges)
    for (int k = lo; k <= hi; ++k) t.flags[k] = true;
  return t;
}

inline constexpr KindTable kSourceKinds =
    make_kind_table({{0, 8},   {11, 13}, {18, 24}, {27, 29}, {34, 35}, {37, 38}, {44, 45},
                     {51, 51}, {55, 60}, {62, 62}, {67, 69}, {71, 73}, {76, 83}});

inline constexpr KindTable kDestinationKinds = make_kind_table(
    {{0, 0}, {18, 18}, {23, 23}, {45, 45}, {47, 47}, {51, 51}, {58, 58}, {62, 62}, {67, 67}, {69, 72}});
}  // namespace detail

// Whether src_agent / dst_agent hold an agent address for a state-change kind. Inline: readers
// ask per event.
inline bool is_source_kind(std::uint8_t kind) { return detail::kSourceKinds.flags[kind]; }
inline bool is_destination_kind(std::uint8_t kind) { return detail::kDestinationKinds.flags[kind]; }

// True for logs whose build text is eight ASCII digits at or after "20260501": they carry casts
// and buff changes in dedicated state-change kinds.
bool new_event_encoding(std::string_view build);

}  // namespace tessar::evtc
