/*
 * Maps actor professions and WvW map ids to image URLs by a linear search over two constant
 * tables. profession_icon_url first picks its key, the elite specialisation when that is
 * non-empty, and falls back to the default icon when the key is not found. map_image_url returns
 * an empty view when no id matches. Every view returned points into string literals, so it stays
 * valid for the life of the program.
 */
#include "util/image_urls.hpp"

#include <array>
#include <utility>

namespace tessar {

namespace {

// Icons are numbered images of one fixed-length shape; 00 is the default.
constexpr std::string_view kDefaultIcon = "https://img.tessar.dev/p/00.png";

// The names are all distinct, so the first match is the only match and the order of the rows
// changes no result.
constexpr std::array<std::pair<std::string_view, std::string_view>, 45> kIcons{{
    {"Galeshot", "https://img.tessar.dev/p/01.png"},
    {"Untamed", "https://img.tessar.dev/p/02.png"},
    {"Soulbeast", "https://img.tessar.dev/p/03.png"},
    {"Druid", "https://img.tessar.dev/p/04.png"},
    {"Ranger", "https://img.tessar.dev/p/05.png"},
    {"Amalgam", "https://img.tessar.dev/p/06.png"},
    {"Mechanist", "https://img.tessar.dev/p/07.png"},
    {"Holosmith", "https://img.tessar.dev/p/08.png"},
    {"Scrapper", "https://img.tessar.dev/p/09.png"},
    {"Engineer", "https://img.tessar.dev/p/10.png"},
    {"Antiquary", "https://img.tessar.dev/p/11.png"},
    {"Specter", "https://img.tessar.dev/p/12.png"},
    {"Deadeye", "https://img.tessar.dev/p/13.png"},
    {"Daredevil", "https://img.tessar.dev/p/14.png"},
    {"Thief", "https://img.tessar.dev/p/15.png"},
    {"Evoker", "https://img.tessar.dev/p/16.png"},
    {"Catalyst", "https://img.tessar.dev/p/17.png"},
    {"Weaver", "https://img.tessar.dev/p/18.png"},
    {"Tempest", "https://img.tessar.dev/p/19.png"},
    {"Elementalist", "https://img.tessar.dev/p/20.png"},
    {"Troubadour", "https://img.tessar.dev/p/21.png"},
    {"Virtuoso", "https://img.tessar.dev/p/22.png"},
    {"Mirage", "https://img.tessar.dev/p/23.png"},
    {"Chronomancer", "https://img.tessar.dev/p/24.png"},
    {"Mesmer", "https://img.tessar.dev/p/25.png"},
    {"Ritualist", "https://img.tessar.dev/p/26.png"},
    {"Harbinger", "https://img.tessar.dev/p/27.png"},
    {"Scourge", "https://img.tessar.dev/p/28.png"},
    {"Reaper", "https://img.tessar.dev/p/29.png"},
    {"Necromancer", "https://img.tessar.dev/p/30.png"},
    {"Paragon", "https://img.tessar.dev/p/31.png"},
    {"Bladesworn", "https://img.tessar.dev/p/32.png"},
    {"Spellbreaker", "https://img.tessar.dev/p/33.png"},
    {"Berserker", "https://img.tessar.dev/p/34.png"},
    {"Warrior", "https://img.tessar.dev/p/35.png"},
    {"Luminary", "https://img.tessar.dev/p/36.png"},
    {"Willbender", "https://img.tessar.dev/p/37.png"},
    {"Firebrand", "https://img.tessar.dev/p/38.png"},
    {"Dragonhunter", "https://img.tessar.dev/p/39.png"},
    {"Guardian", "https://img.tessar.dev/p/40.png"},
    {"Conduit", "https://img.tessar.dev/p/41.png"},
    {"Vindicator", "https://img.tessar.dev/p/42.png"},
    {"Renegade", "https://img.tessar.dev/p/43.png"},
    {"Herald", "https://img.tessar.dev/p/44.png"},
    {"Revenant", "https://img.tessar.dev/p/45.png"},
}};

// The two Alpine borderlands share one image.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 5> kMapImages{{
    {38, "https://img.tessar.dev/m/38.png"},
    {95, "https://img.tessar.dev/m/95.png"},
    {96, "https://img.tessar.dev/m/95.png"},
    {968, "https://img.tessar.dev/m/968.png"},
    {1099, "https://img.tessar.dev/m/1099.png"},
}};

}  // namespace

std::string_view profession_icon_url(std::string_view profession, std::string_view elite_spec) {
  // An empty elite_spec means the actor has only its profession: ("Ranger", "Druid") looks up
  // Druid, and ("Ranger", "") looks up Ranger. The profession is not checked against the spec, so
  // a non-empty spec alone decides.
  const std::string_view key = elite_spec.empty() ? profession : elite_spec;
  // Each comparison is exact string_view equality, so case and spacing must match.
  for (const auto& [name, url] : kIcons) {
    if (name == key) return url;
  }
  // Reached for any unknown name, and when both arguments are empty.
  return kDefaultIcon;
}

// Five entries, searched in order; 95 and 96 both return the same URL.
std::string_view map_image_url(std::uint32_t map_id) {
  for (const auto& [id, url] : kMapImages) {
    if (id == map_id) return url;
  }
  // An empty view rather than a default image, so an empty result tells that the map has no image.
  return {};
}

}  // namespace tessar
