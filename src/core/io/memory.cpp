/*
 * Reports how much memory the process may use and allocates large buffers aligned to `kHugePage`.
 * The two must be paired: memory from `allocate_large` is freed only by `release_large`, which
 * uses the matching aligned free on each system.
 */
#include "io/memory.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#if defined(_WIN32)
#include <malloc.h>
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tessar::io {

namespace {
// Rounds up to a whole number of huge pages, e.g. kHugePage + 1 bytes becomes 2 × kHugePage;
// aligned allocation needs a size that is a multiple of the alignment.
std::size_t whole_huge_pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
}  // namespace

#if defined(_WIN32)

std::uint64_t memory_available() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  // When the query fails, no limit is assumed.
  if (!GlobalMemoryStatusEx(&status)) return std::numeric_limits<std::uint64_t>::max();
  return std::min<std::uint64_t>(status.ullTotalPhys, status.ullTotalVirtual);
}

// Windows grants large pages only to accounts holding a privilege, so plain aligned memory.
void* allocate_large(std::size_t bytes) { return _aligned_malloc(whole_huge_pages(bytes), kHugePage); }

void release_large(void* p) { _aligned_free(p); }

#else

std::uint64_t memory_available() {
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0) limit = std::uint64_t(pages) * std::uint64_t(page_size);
  rlimit as{};
  // An address-space limit set on the process lowers the physical-memory figure; either may be
  // missing, leaving the maximum.
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) limit = std::min<std::uint64_t>(limit, as.rlim_cur);
  return limit;
}

void* allocate_large(std::size_t bytes) {
  const std::size_t rounded = whole_huge_pages(bytes);
  void* p = std::aligned_alloc(kHugePage, rounded);
#if defined(MADV_HUGEPAGE)
  if (p) madvise(p, rounded, MADV_HUGEPAGE);  // advice only: without huge pages nothing changes
#endif
  return p;
}

void release_large(void* p) { std::free(p); }

#endif

}  // namespace tessar::io
