// What a call will need in memory, estimated from the counts in the log before anything sized by
// them is allocated. A crafted log can claim thousands of players over a day; allocating for
// that would end in the operating system killing the interpreter, so such a call fails first.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/options.hpp"
#include "wvw/fight_context.hpp"

namespace tessar {

// Bytes the whole call needs at its peak, Python objects of the result included, for its largest
// tables: per byte of the raw log (`log_bytes`: its events and what the passes keep per event),
// per actor and second (series), per actor and replay sample. An upper estimate: the factors were
// measured on built logs and rounded up.
double estimate_call_memory(const wvw::FightContext& context, std::uint64_t log_bytes, const AnalysisOptions& options,
                            bool ei);

// The MemoryError text when the estimate exceeds `available`, else nothing.
std::optional<std::string> memory_shortfall(const wvw::FightContext& context, std::uint64_t log_bytes,
                                            const AnalysisOptions& options, bool ei, std::uint64_t available);

// The largest raw image a call can afford with `available` bytes: the call needs its per-byte
// share for every byte of it, so a larger image is refused before it is inflated or copied.
std::uint64_t largest_affordable_log(std::uint64_t available);

// The MemoryError text for a raw image (declared, or inflated so far) of at least `at_least`
// bytes, larger than the largest affordable with `available`.
std::string image_shortfall(std::uint64_t at_least, std::uint64_t available);

}  // namespace tessar
