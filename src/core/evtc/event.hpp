// The 64-byte combat event record and the facts about event kinds that reading needs.
#pragma once
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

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

// A GUID event (state change 46) seen while reading, kept for marker and team look-ups.
struct ContentGuidEntry {
  std::uint32_t kind;          // content type clamped to at most 7
  std::uint32_t content_type;  // unclamped
  std::uint32_t content_id;
  std::array<std::uint8_t, 16> guid;
};

// Whether src_agent / dst_agent hold an agent address for a state-change kind.
bool is_source_kind(std::uint8_t kind);
bool is_destination_kind(std::uint8_t kind);

// True for logs whose build text is eight ASCII digits at or after "20260501": they carry casts
// and buff changes in dedicated state-change kinds.
bool new_event_encoding(std::string_view build);

}  // namespace tessar::evtc
