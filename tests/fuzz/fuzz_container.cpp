// Container decoding: every byte image ends in a raw image or a LogError, and no image grows past
// the bound it is given.
#include <cstdint>
#include <cstring>

#include "evtc/container.hpp"

// Small enough that deflate streams of the fuzzer's sizes can pass it.
constexpr std::uint64_t kMaxImage = std::uint64_t(1) << 20;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto raw = tessar::evtc::decode_container({data, size}, kMaxImage);
  if (raw && raw.value().size() > kMaxImage) __builtin_trap();
  // A raw image is returned unchanged.
  if (raw && size >= 4 && std::memcmp(data, "EVTC", 4) == 0) {
    if (raw.value().size() != size || std::memcmp(raw.value().data(), data, size) != 0) __builtin_trap();
  }
  return 0;
}
