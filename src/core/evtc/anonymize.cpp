#include "evtc/anonymize.hpp"

namespace tessar::evtc {

// STUB
Expected<std::uint32_t, LogError> anonymize_raw_evtc(Bytes&) { return std::uint32_t(0); }
std::string zip_entry_name(const std::string&) { return "log.evtc"; }
Expected<Bytes, LogError> write_single_entry_zip(const std::string&, std::span<const std::uint8_t> raw) {
  return Bytes(raw.begin(), raw.end());
}

}  // namespace tessar::evtc
