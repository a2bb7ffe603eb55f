// Every image URL the documents carry: the profession icons of replay actors and the background
// images of the WvW maps, in one table so they stay stable and are changed in one place.
#pragma once
#include <cstdint>
#include <string_view>

namespace tessar {

// The icon of an actor: looked up by its elite specialisation when it has one, else by its
// profession; the name must match exactly. Any other name, the empty one included, gives the
// default icon.
std::string_view profession_icon_url(std::string_view profession, std::string_view elite_spec);

// The background image of a WvW map; empty for a map we have no image for.
std::string_view map_image_url(std::uint32_t map_id);

}  // namespace tessar
