/*
 * Holds a fixed table of five WvW maps and finds a row by map id with a linear scan. The returned
 * pointer refers into static storage, so it stays valid for the life of the program.
 */
#include "wvw/maps.hpp"

#include <array>

namespace tessar::wvw {

namespace {

constexpr std::array<WvwMap, 5> kMaps{{
    {38, "Eternal Battlegrounds", 954, 1000, -35914, -34614, 37814, 39114},
    {95, "Green Alpine Borderlands", 697, 1000, -30720, -43008, 30720, 43008},
    {96, "Blue Alpine Borderlands", 697, 1000, -30720, -43008, 30720, 43008},
    {968, "Edge of the Mists", 3556, 3646, -36864, -36864, 36864, 36864},
    {1099, "Red Desert Borderlands", 1000, 1000, -36864, -36864, 36864, 36864},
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
