#include "evtc/event.hpp"

#include <cstring>
#include <vector>

#include "evtc/log.hpp"

namespace tessar::evtc {

using namespace kinds;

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
