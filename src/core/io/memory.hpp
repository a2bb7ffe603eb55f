// How much memory this process can have, and the allocation of large buffers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tessar::io {

// The lower of the machine's physical memory and the process's address-space limit.
std::uint64_t memory_available();

// Buffers of this size and above are aligned to (and sized in) whole huge pages.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;
inline constexpr std::size_t kLargeFrom = 4 * kHugePage;

// `bytes` (at least kLargeFrom) of uninitialised memory that asks for huge pages where the system
// grants them on request: first touching a large log image page by page costs more than
// inflating it. Null when the memory is not there. Released only by release_large.
void* allocate_large(std::size_t bytes);
void release_large(void* p);

}  // namespace tessar::io
