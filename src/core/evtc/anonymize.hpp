// Rewriting player names in a raw image and packing the result as a one-entry zip.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "evtc/log_error.hpp"
#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar::evtc {

// Rewrites every player's name buffer in place and wipes guild events; returns the count.
Expected<std::uint32_t, LogError> anonymize_raw_evtc(Bytes& raw);

// The archive entry name for an output path: its file stem plus ".evtc" ("log" when it has none).
std::string zip_entry_name(const std::string& out_path);

// Fails only when a field would not fit the archive's plain (not zip64) header: an image or
// compressed data of 4 GiB or more, or a name longer than 65535 bytes.
Expected<Bytes, LogError> write_single_entry_zip(const std::string& entry_name, std::span<const std::uint8_t> raw);

}  // namespace tessar::evtc
