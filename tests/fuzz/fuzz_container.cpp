// Container decoding: every byte image ends in a raw image or a LogError.
#include <cstdint>
#include <cstring>

#include "evtc/container.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto raw = tessar::evtc::decode_container({data, size});
  // A raw image is returned unchanged.
  if (raw && size >= 4 && std::memcmp(data, "EVTC", 4) == 0) {
    if (raw.value().size() != size || std::memcmp(raw.value().data(), data, size) != 0) __builtin_trap();
  }
  return 0;
}
