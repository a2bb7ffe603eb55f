/*
 * Holds the sorted id sets for weapon swaps and uncritable skills and answers membership by binary
 * search, while boon membership is a scan of the boon table.
 */
#include "evtc/game_ids.hpp"

#include <algorithm>

namespace tessar::evtc {

namespace {

constexpr std::array<std::uint32_t, 19> kSwapIds = {5492,  5493,  5494,  5495,  10574, 10585, 28085,
                                                    28134, 28195, 28419, 28494, 41858, 62540, 62567,
                                                    62749, 76610, 76933, 77238, 4294967294u};

constexpr std::array<std::uint32_t, 20> kNoCritIds = {5492,  9284,  9292,  10606, 13014, 13752, 13906,
                                                      13907, 21795, 22499, 28388, 29560, 29604, 30770,
                                                      31686, 43630, 45534, 52370, 56883, 56885};

// Each check fails the build if a table is edited out of ascending order; the binary search in
// listed gives wrong answers on an unsorted set.
static_assert(std::is_sorted(kConditions.begin(), kConditions.end(),
                             [](const ConditionRow& a, const ConditionRow& b) { return a.skill_id < b.skill_id; }));
static_assert(std::is_sorted(kSwapIds.begin(), kSwapIds.end()));
static_assert(std::is_sorted(kNoCritIds.begin(), kNoCritIds.end()));

// Each set is sorted, and the hit rules ask for every hit.
template <std::size_t N>
bool listed(const std::array<std::uint32_t, N>& ids, std::uint32_t id) {
  return std::binary_search(ids.begin(), ids.end(), id);
}

}  // namespace

bool is_boon(std::uint32_t buff_id) {
  // The boon table is not ordered by id (740 comes before 725), so this is a linear scan over its
  // twelve rows.
  return std::any_of(kBoons.begin(), kBoons.end(), [&](const BoonRow& b) { return b.id == buff_id; });
}
bool is_critable_skill(std::uint32_t skill_id) { return !listed(kNoCritIds, skill_id); }
bool is_swap_skill(std::uint32_t skill_id) { return listed(kSwapIds, skill_id); }

}  // namespace tessar::evtc
