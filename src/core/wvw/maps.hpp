// The World-vs-World maps: names for the fight context, image size and geometry for replay
// metadata (their image URLs are in util/image_urls).
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

namespace tessar::wvw {

inline constexpr std::string_view kDefaultMapName = "World vs World";

struct WvwMap {
  std::uint32_t map_id;
  std::string_view name;
  std::uint32_t icon_width;
  std::uint32_t icon_height;
  // World rectangle covered by the icon: x from, y from, x to, y to.
  double rect_x_from, rect_y_from, rect_x_to, rect_y_to;
};

std::span<const WvwMap> wvw_maps();
// The table row for a map id, or null for a map that is not a WvW map.
const WvwMap* find_wvw_map(std::uint32_t map_id);

}  // namespace tessar::wvw
