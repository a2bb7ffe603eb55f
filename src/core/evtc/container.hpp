// Unwrapping the accepted byte images (raw EVTC, a zip's first entry, bare deflate).
#pragma once
#include <cstdint>
#include <span>

#include "evtc/log_error.hpp"
#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar::evtc {

// `max_size` bounds the raw image: one that is declared or inflates to more ends in a TooLarge
// error before that memory is allocated.
Expected<Bytes, LogError> decode_container(std::span<const std::uint8_t> input,
                                           std::uint64_t max_size = std::uint64_t(-1));

}  // namespace tessar::evtc
