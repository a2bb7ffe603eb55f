// How much memory this process can have, and the allocation of large buffers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tessar::io {

// The lower of the machine's physical memory and the process's address-space limit.
std::uint64_t memory_available();

// Buffers of this size and above are mapped on their own, aligned to a huge page, and returned to
// the system when released.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;
inline constexpr std::size_t kLargeFrom = kHugePage;

// `bytes` (at least kLargeFrom) of uninitialised memory; null when the memory is not there.
// Released only by release_large with the same size.
void* allocate_large(std::size_t bytes);
void release_large(void* p, std::size_t bytes);

// Asks for huge pages behind a buffer about to be written in full (a log image), where the system
// grants them on request: faulting a fresh buffer in page by page costs a small log about as much
// as inflating it. Advice only; without huge pages nothing changes.
void prefer_huge_pages(void* p, std::size_t bytes);

}  // namespace tessar::io
