// The value tree as JSON text.
#pragma once
#include <string>

#include "json/value.hpp"

namespace tessar::json {

// Compact JSON text of `value`, byte for byte what Python's
// json.dumps(tree, ensure_ascii=False, separators=(",", ":")) writes for the dicts the module
// returns: text as UTF-8 with only the characters JSON requires escaped, floats in their shortest
// round-trip form as Python writes them, and null for a float that is not finite (as the module
// gives None). Independent of locale and system.
void append_json_text(const Value& value, std::string& out);

}  // namespace tessar::json
