// Decoding a raw image: header, tables, events, repair and content GUIDs, or a LogError.
#include <cstdint>

#include "evtc/log.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto log = tessar::evtc::parse_log(tessar::Bytes(data, data + size));
  (void)log;
  return 0;
}
