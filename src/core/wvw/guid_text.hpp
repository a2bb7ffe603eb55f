// Text forms of the 16-byte GUIDs found in logs.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace tessar::wvw {

using Guid = std::array<std::uint8_t, 16>;

// 32 lowercase hex digits in stored byte order: how content GUIDs (markers, tags, teams) are keyed.
std::string content_guid_text(const Guid& guid);
// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX", uppercase, with the first three groups byte-swapped:
// the form in which the game itself shows guild ids.
std::string guild_guid_text(const Guid& guid);

}  // namespace tessar::wvw
