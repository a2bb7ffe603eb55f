// The anonymiser's rewrite and archive: decode, rewrite names in place, pack as a zip. Whatever
// is packed must unpack to exactly the rewritten image.
#include <cstdint>
#include <cstring>

#include "evtc/anonymize.hpp"
#include "evtc/container.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessar::evtc;
  auto raw = decode_container({data, size});
  if (!raw) return 0;
  if (!anonymize_raw_evtc(raw.value())) return 0;
  const auto archive = write_single_entry_zip("log.evtc", raw.value());
  if (!archive) return 0;
  const auto back = decode_container(archive.value());
  if (!back || back.value().size() != raw.value().size() ||
      std::memcmp(back.value().data(), raw.value().data(), raw.value().size()) != 0) {
    __builtin_trap();
  }
  return 0;
}
