// How much memory this process can have.
#pragma once
#include <cstdint>

namespace tessar::io {

// The lower of the machine's physical memory and the process's address-space limit.
std::uint64_t memory_available();

}  // namespace tessar::io
