#include "evtc/container.hpp"

namespace tessar::evtc {

// STUB
Expected<Bytes, LogError> decode_container(std::span<const std::uint8_t> input) {
  return Bytes(input.begin(), input.end());
}

}  // namespace tessar::evtc
