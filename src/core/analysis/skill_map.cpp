#include "analysis/skill_map.hpp"

#include "evtc/game_ids.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tessar::analysis {

namespace {

// Length of the UTF-8 encoded Unicode white-space character starting at `pos`, or 0.
std::size_t white_space_at(std::string_view s, std::size_t pos) {
  auto byte = [&](std::size_t i) { return pos + i < s.size() ? static_cast<unsigned char>(s[pos + i]) : 0u; };
  const unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2);
  if ((b0 >= 0x09 && b0 <= 0x0D) || b0 == 0x20) return 1;
  if (b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0)) return 2;  // U+0085, U+00A0
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;    // U+1680
  // U+2000..U+200A, U+2028, U+2029, U+202F
  if (b0 == 0xE2 && b1 == 0x80 && ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF)) return 3;
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;   // U+205F
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;   // U+3000
  return 0;
}

// Length of the white-space character that ends just before `end`, or 0.
std::size_t white_space_before(std::string_view s, std::size_t end) {
  for (std::size_t len = 1; len <= 3 && len <= end; ++len) {
    if (white_space_at(s.substr(0, end), end - len) == len) return len;
  }
  return 0;
}

std::string_view trim_white_space(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end) {
    const std::size_t n = white_space_at(s.substr(0, end), begin);
    if (n == 0) break;
    begin += n;
  }
  while (end > begin) {
    const std::size_t n = white_space_before(s, end);
    if (n == 0) break;
    end -= n;
  }
  return s.substr(begin, end - begin);
}

// Some skill table entries carry only the id again, or nothing; neither is a useful name.
std::string display_name(std::uint32_t skill_id, const std::string* table_name) {
  if (table_name) {
    const std::string_view trimmed = trim_white_space(*table_name);
    const bool has_non_digit =
        std::any_of(trimmed.begin(), trimmed.end(), [](char c) { return c < '0' || c > '9'; });
    if (has_non_digit) return std::string(trimmed);
  }
  return "Skill " + std::to_string(skill_id);
}

}  // namespace

std::map<std::uint32_t, report::SkillInfo> build_skill_map(std::span<const evtc::RawSkill> skills,
                                                   const std::set<std::uint32_t>& used_ids) {
  std::map<std::uint32_t, const std::string*> names;
  for (const auto& skill : skills) names[skill.skill_id] = &skill.name;  // the later record wins

  std::set<std::uint32_t> ids = used_ids;
  for (const evtc::BoonRow& b : evtc::kBoons) ids.insert(b.id);

  std::map<std::uint32_t, report::SkillInfo> out;
  for (std::uint32_t id : ids) {
    const auto it = names.find(id);
    out.emplace_hint(out.end(), id,
                     report::SkillInfo{display_name(id, it == names.end() ? nullptr : it->second), std::nullopt,
                                       evtc::is_swap_skill(id), evtc::is_critable_skill(id)});
  }
  return out;
}

}  // namespace tessar::analysis
