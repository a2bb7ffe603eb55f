#include <algorithm>
#include <array>

#include "wvw/fight_context.hpp"

namespace tessar::wvw {

namespace {

// Known team ids, for logs that do not say which id is which colour.
constexpr std::array<std::uint32_t, 9> kRedTeams{697, 705, 706, 707, 882, 885, 886, 2520, 2543};
constexpr std::array<std::uint32_t, 5> kBlueTeams{432, 433, 1277, 1282, 1989};
constexpr std::array<std::uint32_t, 6> kGreenTeams{39, 2739, 2741, 2752, 2763, 2767};

template <std::size_t N>
bool contains(const std::array<std::uint32_t, N>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

std::string team_color(std::uint32_t team_id, const std::optional<TeamTriple>& triple) {
  // When the log names this map's three teams, any other id is not one of them: the fixed ids
  // are stale for a log that carries its own.
  if (triple) {
    if (team_id == triple->red) return "red";
    if (team_id == triple->blue) return "blue";
    if (team_id == triple->green) return "green";
    return "unknown";
  }
  if (contains(kRedTeams, team_id)) return "red";
  if (contains(kBlueTeams, team_id)) return "blue";
  if (contains(kGreenTeams, team_id)) return "green";
  return "unknown";
}

}  // namespace tessar::wvw
