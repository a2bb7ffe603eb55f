/*
 * Turns a 16-byte GUID into text in two forms: a plain lowercase hex run in stored byte order, and
 * a dashed uppercase form whose byte order comes from a fixed permutation.
 */
#include "wvw/guid_text.hpp"

namespace tessar::wvw {

namespace {

// Writes the high nibble first, so the digit table passed in decides the case: 0x3A gives "3a" or
// "3A".
void append_hex(std::string& out, std::uint8_t byte, const char* digits) {
  out.push_back(digits[byte >> 4]);
  out.push_back(digits[byte & 0x0F]);
}

}  // namespace

std::string content_guid_text(const Guid& guid) {
  std::string out;
  out.reserve(32);
  for (auto b : guid) append_hex(out, b, "0123456789abcdef");
  return out;
}

std::string guild_guid_text(const Guid& guid) {
  // The first eight bytes are a little-endian 32-bit and two 16-bit fields.
  static constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    append_hex(out, guid[kOrder[i]], "0123456789ABCDEF");
  }
  return out;
}

}  // namespace tessar::wvw
