#include "json/value.hpp"

#include <algorithm>

namespace tessar::json {

namespace {
bool key_less(const Object::Entry& e, std::string_view key) {
  // std::string comparison is by unsigned byte value (char_traits<char>::lt compares as unsigned char).
  return e.first.view() < key;
}
}  // namespace

void Object::set(Key key, Value value) {
  // Growing one entry at a time from nothing moves every entry several times over, and the
  // result's records mostly hold a handful to a few dozen keys.
  if (entries_.capacity() == 0) entries_.reserve(8);
  // Most objects are built in key order, so try the end first.
  if (entries_.empty() || entries_.back().first.view() < key.view()) {
    entries_.emplace_back(std::move(key), std::move(value));
    return;
  }
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key.view(), key_less);
  if (it != entries_.end() && it->first.view() == key.view()) {
    it->second = std::move(value);
  } else {
    entries_.emplace(it, std::move(key), std::move(value));
  }
}

const Value* Object::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, key_less);
  return (it != entries_.end() && it->first.view() == key) ? &it->second : nullptr;
}

Number number_of(const Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value.v)) return *i;
  if (const auto* u = std::get_if<std::uint64_t>(&value.v)) return *u;
  if (const auto* d = std::get_if<double>(&value.v)) return *d;
  return {};
}

void expand(Value& value) {
  if (auto* g = std::get_if<Generated>(&value.v)) {
    Array a;
    a.reserve(g->size);
    for (std::size_t i = 0; i < g->size; ++i) a.push_back(g->element(i));
    value = std::move(a);
  }
  if (auto* a = std::get_if<Array>(&value.v)) {
    for (Value& item : *a) expand(item);
  } else if (auto* o = std::get_if<Object>(&value.v)) {
    for (auto& entry : o->entries()) expand(entry.second);
  }
}

}  // namespace tessar::json
