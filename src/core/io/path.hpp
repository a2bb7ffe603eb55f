// Splitting file paths by the separators of the system we run on.
#pragma once
#include <string>

namespace tessar::io {

// The last component of `path`, after any trailing separators are dropped ("" when none is left).
std::string file_name(const std::string& path);

// `name` in the directory that holds `path`: a temporary file there is on the same file system,
// so it can replace `path` in one step.
std::string beside(const std::string& path, const std::string& name);

}  // namespace tessar::io
