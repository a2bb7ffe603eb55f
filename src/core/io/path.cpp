/*
 * Splits paths at the running system's separators: file_name drops trailing slashes and keeps what
 * follows the last separator, and beside keeps everything through the last separator and appends a
 * name.
 */
#include "io/path.hpp"

#include <string_view>

namespace tessar::io {

namespace {

#if defined(_WIN32)
// Either slash separates, and a drive prefix ("C:name") ends where a directory would.
constexpr const char* kSlashes = "\\/";
constexpr const char* kSeparators = "\\/:";
#else
constexpr const char* kSlashes = "/";
constexpr const char* kSeparators = "/";
#endif

// At least one character stays, so "/" stays "/" and file_name then returns the empty text after
// that slash.
std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && std::string_view(kSlashes).find(path.back()) != std::string_view::npos) path.pop_back();
  return path;
}

}  // namespace

std::string file_name(const std::string& path) {
  const std::string p = without_trailing_slashes(path);
  const auto cut = p.find_last_of(kSeparators);
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

std::string beside(const std::string& path, const std::string& name) {
  const auto cut = path.find_last_of(kSeparators);
  return (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + name;
}

}  // namespace tessar::io
