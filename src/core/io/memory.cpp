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

#if defined(_WIN32)

std::uint64_t memory_available() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::numeric_limits<std::uint64_t>::max();
  return std::min<std::uint64_t>(status.ullTotalPhys, status.ullTotalVirtual);
}

// Windows grants large pages only to accounts holding a privilege, so plain aligned memory.
void* allocate_large(std::size_t bytes) { return _aligned_malloc(bytes, kHugePage); }

void release_large(void* p, std::size_t) { _aligned_free(p); }

void prefer_huge_pages(void*, std::size_t) {}

#else

std::uint64_t memory_available() {
  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max();
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && page_size > 0) limit = std::uint64_t(pages) * std::uint64_t(page_size);
  rlimit as{};
  if (getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY) limit = std::min<std::uint64_t>(limit, as.rlim_cur);
  return limit;
}

namespace {

std::size_t page_rounded(std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGE_SIZE));
  return (bytes + page - 1) / page * page;
}

}  // namespace

void* allocate_large(std::size_t bytes) {
  const std::size_t size = page_rounded(bytes);
  // Mapped beyond the end by one huge page, so that an aligned start can be cut out of it.
  const std::size_t span = size + kHugePage;
  auto* base = static_cast<std::uint8_t*>(mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  if (base == MAP_FAILED) return nullptr;
  const std::size_t lead = (kHugePage - reinterpret_cast<std::uintptr_t>(base) % kHugePage) % kHugePage;
  if (lead) munmap(base, lead);
  munmap(base + lead + size, span - lead - size);
  void* p = base + lead;
  return p;
}

void release_large(void* p, std::size_t bytes) { munmap(p, page_rounded(bytes)); }

void prefer_huge_pages([[maybe_unused]] void* p, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
  // Only the huge pages that lie wholly inside the buffer: a huge page is resident as a whole, so
  // one that reached past the end would hold memory the buffer never uses.
  const auto from = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) / kHugePage * kHugePage;
  const auto to = (reinterpret_cast<std::uintptr_t>(p) + bytes) / kHugePage * kHugePage;
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);  // advice only
#endif
}

#endif

}  // namespace tessar::io
