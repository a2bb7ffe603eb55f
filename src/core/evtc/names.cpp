// Text fields of the image: lossy UTF-8, the agent name buffer, and profession codes.
#include <cstdint>
#include <string>

#include "evtc/log.hpp"

namespace tessar::evtc {

namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the valid UTF-8 sequence starting at p[0], or the length of its maximal invalid
// prefix negated (so each maximal subpart becomes exactly one U+FFFD, as Rust and WHATWG do).
int utf8_sequence(const std::uint8_t* p, std::size_t avail) {
  const std::uint8_t b0 = p[0];
  if (b0 < 0x80) return 1;
  int len;
  std::uint8_t lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    if (b0 == 0xE0) lo = 0xA0;       // no overlong forms
    else if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    if (b0 == 0xF0) lo = 0x90;       // no overlong forms
    else if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < len; ++i) {
    if (std::size_t(i) >= avail) return -i;
    const std::uint8_t b = p[i];
    const bool ok = i == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!ok) return -i;
  }
  return len;
}

// White space in the Unicode sense, for trimming the subgroup text.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Decodes the code point of a valid sequence (the output of decode_utf8_lossy is always valid).
char32_t code_point(const std::string& s, std::size_t i, int len) {
  const auto b = [&](std::size_t k) { return char32_t(std::uint8_t(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::string trim_white_space(const std::string& s) {
  std::size_t begin = s.size(), end = 0;
  for (std::size_t i = 0; i < s.size();) {
    const int len = utf8_sequence(reinterpret_cast<const std::uint8_t*>(s.data()) + i, s.size() - i);
    if (!is_white_space(code_point(s, i, len))) {
      if (begin == s.size()) begin = i;
      end = i + std::size_t(len);
    }
    i += std::size_t(len);
  }
  return begin < end ? s.substr(begin, end - begin) : std::string();
}

// An unsigned 8-bit decimal with an optional leading "+"; anything else is no subgroup.
std::optional<std::uint8_t> parse_subgroup(const std::string& text) {
  std::size_t i = text.empty() || text[0] != '+' ? 0 : 1;
  if (i == text.size()) return std::nullopt;
  unsigned value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
    if (value > 255) return std::nullopt;
  }
  return std::uint8_t(value);
}

std::size_t find_nul(const std::array<std::uint8_t, 64>& buf, std::size_t from) {
  for (std::size_t i = from; i < buf.size(); ++i)
    if (buf[i] == 0) return i;
  return buf.size();
}

std::string decode_range(const std::array<std::uint8_t, 64>& buf, std::size_t begin, std::size_t end) {
  return decode_utf8_lossy(std::span<const std::uint8_t>(buf.data() + begin, end - begin));
}

}  // namespace

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A run of ASCII (most names, and the zero padding of fixed fields) is copied in one piece.
    std::size_t run = i;
    while (run < bytes.size() && bytes[run] < 0x80) ++run;
    out.append(reinterpret_cast<const char*>(bytes.data() + i), run - i);
    i = run;
    if (i == bytes.size()) break;
    const int len = utf8_sequence(bytes.data() + i, bytes.size() - i);
    if (len > 0) {
      out.append(reinterpret_cast<const char*>(bytes.data() + i), std::size_t(len));
      i += std::size_t(len);
    } else {
      out.append(kReplacement);
      i += std::size_t(-len);
    }
  }
  return out;
}

std::string decode_text_field(std::span<const std::uint8_t> bytes) {
  std::string out = decode_utf8_lossy(bytes);
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return out;
}

AgentName split_agent_name(const std::array<std::uint8_t, 64>& buffer) {
  AgentName name;
  const std::size_t n = buffer.size();
  const std::size_t first = find_nul(buffer, 0);
  if (first == n) {
    name.character = decode_range(buffer, 0, n);
    return name;
  }
  name.character = decode_range(buffer, 0, first);
  const std::size_t second = find_nul(buffer, first + 1);
  name.account = decode_range(buffer, first + 1, second);
  if (second == n) return name;
  const std::size_t third = find_nul(buffer, second + 1);
  name.subgroup = parse_subgroup(trim_white_space(decode_range(buffer, second + 1, third)));
  return name;
}

std::string profession_name(std::uint32_t code) {
  static constexpr const char* kNames[] = {"Guardian", "Warrior", "Engineer",    "Ranger",   "Thief",
                                           "Elementalist", "Mesmer", "Necromancer", "Revenant"};
  if (code >= 1 && code <= 9) return kNames[code - 1];
  return std::to_string(code);
}

std::string elite_spec_name(std::uint32_t code) {
  switch (code) {
    case 0: return "";  // a core profession
    case 5: return "Druid";
    case 7: return "Daredevil";
    case 18: return "Berserker";
    case 27: return "Dragonhunter";
    case 34: return "Reaper";
    case 40: return "Chronomancer";
    case 43: return "Scrapper";
    case 48: return "Tempest";
    case 52: return "Herald";
    case 55: return "Soulbeast";
    case 56: return "Weaver";
    case 57: return "Holosmith";
    case 58: return "Deadeye";
    case 59: return "Mirage";
    case 60: return "Scourge";
    case 61: return "Spellbreaker";
    case 62: return "Firebrand";
    case 63: return "Renegade";
    case 64: return "Harbinger";
    case 65: return "Willbender";
    case 66: return "Virtuoso";
    case 67: return "Catalyst";
    case 68: return "Bladesworn";
    case 69: return "Vindicator";
    case 70: return "Mechanist";
    case 71: return "Specter";
    case 72: return "Untamed";
    case 73: return "Troubadour";
    case 74: return "Paragon";
    case 75: return "Amalgam";
    case 76: return "Ritualist";
    case 80: return "Evoker";
    case 81: return "Luminary";
    default: return std::to_string(code);
  }
}

}  // namespace tessar::evtc
