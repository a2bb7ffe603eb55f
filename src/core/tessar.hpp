// The core's entry points: everything a module function does, without Python.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "analysis/options.hpp"
#include "json/value.hpp"
#include "util/bytes.hpp"
#include "util/expected.hpp"

namespace tessar {

inline constexpr const char* kLibraryVersion = "0.3.2";

// The one failure of a call, mapped to one Python exception at the module boundary.
struct CallError {
  enum class Kind {
    Os,        // OSError from os_code
    Value,     // ValueError with message (log errors, corrupt timestamps, conversion)
    Memory,    // MemoryError with message: the log needs more memory than the process can have
  };
  Kind kind;
  std::string message;
  int os_code = 0;  // errno on POSIX systems, the system error code on Windows
  std::string path;  // the file an Os error concerns
};

Expected<Bytes, CallError> read_whole_file(const std::string& path);

// Native parse of a byte image to the Report's value tree. `memory_limit` is the memory the call
// may estimate it needs (0: what the process can have; fuzzing sets less).
Expected<json::Value, CallError> parse_report(std::span<const std::uint8_t> input, const AnalysisOptions& options,
                                              std::uint64_t memory_limit = 0);

// The same for the log file at `path`; the file's bytes are released once the log is decoded.
Expected<json::Value, CallError> parse_file_report(const std::string& path, const AnalysisOptions& options);

// The EI document of a byte image, and of the log file at `path` (its bytes released once decoded).
// Its players and targets are Generated arrays, made as they are read (json::expand makes them all).
Expected<json::Value, CallError> parse_ei_report(std::span<const std::uint8_t> input, const AnalysisOptions& options,
                                                 std::uint64_t memory_limit = 0);
Expected<json::Value, CallError> parse_file_ei_report(const std::string& path, const AnalysisOptions& options);

// Anonymises `in_path` into a new .zevtc at `out_path`; returns the number of players rewritten.
Expected<std::uint32_t, CallError> anonymize_file(const std::string& in_path, const std::string& out_path);

}  // namespace tessar
