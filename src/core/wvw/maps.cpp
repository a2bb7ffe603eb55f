#include "wvw/maps.hpp"

#include <array>

namespace tessar::wvw {

namespace {

// We ship no map images; an empty URL tells replay viewers to draw without a background.
// Both Alpine borderlands share one image, so they share one URL.
constexpr std::string_view kAlpineIconUrl = "";
constexpr std::string_view kNoIconUrl = "";

constexpr std::array<WvwMap, 5> kMaps{{
    {38, "Eternal Battlegrounds", kNoIconUrl, 954, 1000, -35914, -34614, 37814, 39114},
    {95, "Green Alpine Borderlands", kAlpineIconUrl, 697, 1000, -30720, -43008, 30720, 43008},
    {96, "Blue Alpine Borderlands", kAlpineIconUrl, 697, 1000, -30720, -43008, 30720, 43008},
    {968, "Edge of the Mists", kNoIconUrl, 3556, 3646, -36864, -36864, 36864, 36864},
    {1099, "Red Desert Borderlands", kNoIconUrl, 1000, 1000, -36864, -36864, 36864, 36864},
}};

}  // namespace

std::span<const WvwMap> wvw_maps() { return kMaps; }

const WvwMap* find_wvw_map(std::uint32_t map_id) {
  for (const auto& m : kMaps) {
    if (m.map_id == map_id) return &m;
  }
  return nullptr;
}

}  // namespace tessar::wvw
