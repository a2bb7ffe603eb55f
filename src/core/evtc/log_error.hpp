// The error value of log reading: four kinds, each with its exact text, and TooLarge: an image
// bigger than the caller can afford to hold (the call raises MemoryError for it).
#pragma once
#include <cstdint>
#include <string>

namespace tessar::evtc {

struct LogError {
  enum class Kind { BufferTooShort, BadMagic, UnsupportedRevision, ContainerError, TooLarge };
  Kind kind;
  std::uint64_t need = 0, offset = 0, have = 0;  // BufferTooShort; TooLarge: need (at least) and have (allowed)
  std::uint8_t revision = 0;                      // UnsupportedRevision
  std::string text;                               // ContainerError

  static LogError buffer_too_short(std::uint64_t need, std::uint64_t offset, std::uint64_t have) {
    return {Kind::BufferTooShort, need, offset, have, 0, {}};
  }
  static LogError bad_magic() { return {Kind::BadMagic, 0, 0, 0, 0, {}}; }
  static LogError unsupported_revision(std::uint8_t r) { return {Kind::UnsupportedRevision, 0, 0, 0, r, {}}; }
  static LogError container(std::string t) { return {Kind::ContainerError, 0, 0, 0, 0, std::move(t)}; }
  static LogError too_large(std::uint64_t at_least, std::uint64_t allowed) {
    return {Kind::TooLarge, at_least, 0, allowed, 0, {}};
  }

  std::string message() const;
};

}  // namespace tessar::evtc
