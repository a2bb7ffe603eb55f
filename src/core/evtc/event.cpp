#include "evtc/event.hpp"

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "evtc/log.hpp"

namespace tessar::evtc {

using namespace kinds;

namespace {

// One flag per possible kind byte; kinds the tables do not name (including everything above 83)
// carry no agent, so unknown kinds are never repaired.
struct KindTable {
  bool flags[256] = {};
};

constexpr KindTable make_table(std::initializer_list<std::pair<int, int>> ranges) {
  KindTable t{};
  for (auto [lo, hi] : ranges)
    for (int k = lo; k <= hi; ++k) t.flags[k] = true;
  return t;
}

constexpr KindTable kSourceKinds = make_table({{0, 8},   {11, 13}, {18, 24}, {27, 29}, {34, 35}, {37, 38},
                                               {44, 45}, {51, 51}, {55, 60}, {62, 62}, {67, 69}, {71, 73},
                                               {76, 83}});

constexpr KindTable kDestinationKinds = make_table({{0, 0},   {18, 18}, {23, 23}, {45, 45}, {47, 47},
                                                    {51, 51}, {58, 58}, {62, 62}, {67, 67}, {69, 72}});

}  // namespace

bool is_source_kind(std::uint8_t kind) { return kSourceKinds.flags[kind]; }
bool is_destination_kind(std::uint8_t kind) { return kDestinationKinds.flags[kind]; }

bool new_event_encoding(std::string_view build) {
  if (build.size() != 8) return false;
  for (char c : build)
    if (c < '0' || c > '9') return false;
  return build >= std::string_view("20260501");
}

std::vector<ContentGuidEntry> collect_content_guids(std::span<const CombatEvent> events,
                                                    const StateChangeIndex& index) {
  std::vector<ContentGuidEntry> out;
  for (std::uint32_t pos : index.of(kContentGuid)) {
    const CombatEvent& e = events[pos];
    ContentGuidEntry g{};
    g.kind = e.overstack_value < 7 ? e.overstack_value : 7;
    g.content_type = e.overstack_value;
    g.content_id = e.skill_id;
    // The GUID is the 16 bytes of both address fields as stored (little-endian on every host we build for).
    std::memcpy(g.guid.data(), &e.src_agent, 8);
    std::memcpy(g.guid.data() + 8, &e.dst_agent, 8);
    out.push_back(g);
  }
  return out;
}

}  // namespace tessar::evtc
