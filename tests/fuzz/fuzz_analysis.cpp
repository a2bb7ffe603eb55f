// The whole parse of a byte image, native or EI, with the flags this target was built with:
// a value tree or a call error.
//   TESSAR_FUZZ_ALL_FLAGS  every optional block
//   TESSAR_FUZZ_EI         the EI document instead of the Report
#include <cstdint>

#include "tessar.hpp"

// Below the runner's 2 GB limit: a log the call estimates it cannot afford must fail cleanly with
// a memory error, and one it accepts must fit, or the fuzzer reports it.
constexpr std::uint64_t kMemoryLimit = std::uint64_t(1) << 30;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessar::AnalysisOptions options;
#if TESSAR_FUZZ_ALL_FLAGS
#define TESSAR_FUZZ_SET_FLAG(name, native_doc, ei_doc) options.name = true;
  TESSAR_FLAGS(TESSAR_FUZZ_SET_FLAG)
#undef TESSAR_FUZZ_SET_FLAG
#endif
#if TESSAR_FUZZ_EI
  auto tree = tessar::parse_ei_report({data, size}, options, kMemoryLimit);
  if (tree) tessar::json::expand(tree.value());
#else
  const auto tree = tessar::parse_report({data, size}, options, kMemoryLimit);
#endif
  (void)tree;
  return 0;
}
