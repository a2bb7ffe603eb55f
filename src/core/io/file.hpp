// Whole-file reading, replace-by-rename writing, the standard streams, and the system's error
// text. Paths are UTF-8 on every system.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar::io {

struct OsError {
  int code;  // errno on POSIX systems, the system error code (GetLastError) on Windows
};

struct Done {};

// The system's own words for `e`.
std::string error_text(OsError e);

Expected<Bytes, OsError> read_file(const std::string& path);

// Writes `data` to a new file beside `path` and renames it into place, so a failed write never
// leaves a truncated file where a good one was.
Expected<Done, OsError> write_file_replacing(const std::string& path, std::span<const std::uint8_t> data);

enum class Stream { Output, Error };

// Writes the bytes unchanged (no newline translation).
Expected<Done, OsError> write_stream(Stream stream, std::span<const std::uint8_t> data);

// The program's arguments in UTF-8 (on Windows `argv` is in the ANSI code page, so it is read
// again from the wide command line).
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace tessar::io
