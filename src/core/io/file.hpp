// Whole-file reading and replace-by-rename writing.
#pragma once
#include <span>
#include <string>

#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar::io {

struct OsError {
  int code;  // errno
};

struct Done {};

Expected<Bytes, OsError> read_file(const std::string& path);

// Writes `data` to a new file beside `path` and renames it into place, so a failed write never
// leaves a truncated file where a good one was.
Expected<Done, OsError> write_file_replacing(const std::string& path, std::span<const std::uint8_t> data);

}  // namespace tessar::io
