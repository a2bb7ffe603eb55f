#include "json/value.hpp"

#include <algorithm>

namespace tessar::json {

namespace {
bool key_less(const Object::Entry& e, std::string_view key) {
  // std::string comparison is by unsigned byte value (char_traits<char>::lt compares as unsigned char).
  return std::string_view(e.first) < key;
}
}  // namespace

void Object::set(std::string key, Value value) {
  // Most objects are built in key order, so try the end first.
  if (entries_.empty() || std::string_view(entries_.back().first) < std::string_view(key)) {
    entries_.emplace_back(std::move(key), std::move(value));
    return;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), std::string_view(key), key_less);
  if (it != entries_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(key), std::move(value));
  }
}

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, key_less);
  return (it != entries_.end() && it->first == key) ? &it->second : nullptr;
}

}  // namespace tessar::json
