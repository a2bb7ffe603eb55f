// Unwrapping the accepted byte images (raw EVTC, a zip's first entry, bare deflate).
#pragma once
#include <cstdint>
#include <span>

#include "evtc/log_error.hpp"
#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar::evtc {

Expected<Bytes, LogError> decode_container(std::span<const std::uint8_t> input);

}  // namespace tessar::evtc
