// The whole native parse of a byte image, with the flags this target was built with
// (TESSAR_FUZZ_ALL_FLAGS: every optional block): a value tree or a call error.
#include <cstdint>

#include "tessar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tessar::AnalysisOptions options;
#if TESSAR_FUZZ_ALL_FLAGS
  options = {.replay = true, .skill_damage = true, .timeseries = true, .missiles = true, .rotation = true,
             .modifiers = true};
#endif
  const auto tree = tessar::parse_report({data, size}, options);
  (void)tree;
  return 0;
}
