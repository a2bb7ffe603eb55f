/*
 * Keeps the stack capacity and stacking kind of each catalogued buff in one constant table sorted
 * by id, and looks rows up by binary search. Two compile-time checks guard the table. Ids must
 * strictly ascend, which find_buff_stack relies on. Every row of evtc::kBoons must also appear
 * here with the same capacity and the same intensity-or-duration stacking.
 */
#include "analysis/buffs/stack_catalog.hpp"

#include <algorithm>
#include <array>

#include "evtc/game_ids.hpp"

namespace tessar::analysis {

namespace {

// Kind 0: duration stacking; 1: duration stacking whose queue is ordered by the applier
// (Regeneration); 2: a single stack that a new application replaces; 3 and 5: intensity.
constexpr std::array<BuffStackInfo, 91> kCatalog = {{
    {717, 5, 0},    {718, 5, 1},    {719, 9, 0},    {725, 9, 0},    {726, 5, 0},    {738, 25, 3},
    {740, 25, 3},   {743, 9, 0},    {790, 1, 2},    {873, 5, 0},    {1122, 25, 5},  {1187, 5, 0},
    {5579, 1, 2},   {5677, 1, 2},   {10332, 1, 2},  {12579, 1, 2},  {13342, 10, 3}, {25518, 1, 2},
    {26980, 5, 0},  {29446, 1, 2},  {29502, 1, 2},  {30129, 1, 2},  {30328, 9, 0},  {31353, 1, 2},
    {32134, 5, 3},  {32473, 5, 3},  {33148, 1, 2},  {33297, 1, 2},  {33337, 1, 2},  {33476, 1, 2},
    {33574, 1, 2},  {33836, 1, 2},  {39042, 1, 2},  {39067, 1, 2},  {39302, 1, 2},  {39341, 1, 2},
    {39344, 1, 2},  {39348, 1, 2},  {39500, 1, 2},  {39978, 1, 2},  {40052, 9, 0},  {42539, 3, 3},
    {53384, 1, 2},  {53489, 1, 2},  {56890, 5, 3},  {57051, 1, 2},  {57067, 1, 2},  {57114, 1, 2},
    {57127, 1, 2},  {57129, 1, 2},  {57155, 1, 2},  {57165, 1, 2},  {57210, 1, 2},  {57260, 1, 2},
    {57276, 1, 2},  {57299, 1, 2},  {57382, 1, 2},  {58512, 1, 2},  {59592, 99, 0}, {59964, 1, 2},
    {63145, 1, 2},  {63240, 1, 2},  {63317, 1, 2},  {68087, 5, 3},  {69124, 1, 2},  {69141, 1, 2},
    {69427, 9, 0},  {69855, 1, 2},  {70282, 1, 2},  {70390, 1, 2},  {70767, 5, 5},  {70913, 1, 2},
    {71431, 1, 2},  {73955, 1, 2},  {74410, 1, 2},  {74793, 1, 2},  {76074, 9, 0},  {76326, 3, 3},
    {76502, 1, 2},  {76624, 1, 2},  {76759, 1, 2},  {76865, 1, 2},  {76885, 1, 2},  {76958, 1, 2},
    {77052, 1, 2},  {77207, 1, 2},  {77297, 1, 2},  {77333, 1, 2},  {77360, 1, 2},  {77378, 1, 2},
    {79640, 1, 2},
}};

// Requires strictly ascending ids, so a repeated id fails as well as a misplaced one, and the
// build stops through the static_assert below.
constexpr bool catalog_sorted() {
  for (std::size_t i = 1; i < kCatalog.size(); ++i) {
    if (kCatalog[i - 1].buff_id >= kCatalog[i].buff_id) return false;
  }
  return true;
}
static_assert(catalog_sorted(), "look-ups binary-search the catalog by id");

// The modifiers read the players' boon stacks from the boon pass's simulation, which takes the
// boon table's capacity and stacking: the catalog must stack every boon the same way.
constexpr bool boons_stack_as_catalogued() {
  // This linear search runs only at compile time. A boon absent from the catalog fails the check
  // just as a capacity or stacking mismatch does.
  for (const evtc::BoonRow& boon : evtc::kBoons) {
    const auto row = std::find_if(kCatalog.begin(), kCatalog.end(), [&](const BuffStackInfo& r) { return r.buff_id == boon.id; });
    if (row == kCatalog.end() || row->capacity != boon.default_capacity ||
        kind_stacks_in_intensity(row->kind) != boon.intensity) {
      return false;
    }
  }
  return true;
}
static_assert(boons_stack_as_catalogued(), "a boon's stacks would depend on which pass simulated them");

}  // namespace

std::span<const BuffStackInfo> buff_stack_catalog() { return kCatalog; }

const BuffStackInfo* find_buff_stack(std::uint32_t buff_id) {
  // lower_bound returns the first row whose id is not below buff_id. For example, asking for 720
  // lands on 725, which differs, so the result is nullptr. Only an exact match yields a pointer,
  // and it points into the static table, so it stays valid for the whole program.
  auto it = std::lower_bound(kCatalog.begin(), kCatalog.end(), buff_id,
                             [](const BuffStackInfo& row, std::uint32_t id) { return row.buff_id < id; });
  return it != kCatalog.end() && it->buff_id == buff_id ? &*it : nullptr;
}

}  // namespace tessar::analysis
