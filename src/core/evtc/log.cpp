#include "evtc/log.hpp"

namespace tessar::evtc {

// STUB
Expected<ParsedLog, LogError> parse_log(std::span<const std::uint8_t> raw) {
  if (raw.size() < 16) return unexpected(LogError::buffer_too_short(16, 0, raw.size()));
  return ParsedLog{};
}

}  // namespace tessar::evtc
