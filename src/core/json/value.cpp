#include "json/value.hpp"

#include <algorithm>

namespace tessar::json {

namespace {
bool key_less(const Object::Entry& e, std::string_view key) {
  // std::string comparison is by unsigned byte value (char_traits<char>::lt compares as unsigned char).
  return e.first.view() < key;
}
}  // namespace

void Object::set(Key key, Value&& value) {
  // Growing one entry at a time from nothing moves every entry several times over, and the
  // result's records mostly hold a handful to a few dozen keys.
  if (entries_.capacity() == 0) entries_.reserve(8);
  if (!unsorted_ && !entries_.empty() && !(entries_.back().first.view() < key.view())) unsorted_ = true;
  entries_.emplace_back(std::move(key), std::move(value));
}

void Object::sort_entries() const {
  // Sorting positions, not entries, moves each entry once. Of several entries of one key the
  // last one set comes last, and it is the one kept.
  std::vector<std::uint32_t> order(entries_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int c = entries_[a].first.view().compare(entries_[b].first.view());
    return c != 0 ? c < 0 : a < b;
  });
  std::vector<Entry> sorted;
  sorted.reserve(entries_.size());
  for (std::uint32_t i : order) {
    Entry& e = entries_[i];
    if (!sorted.empty() && sorted.back().first.view() == e.first.view()) {
      sorted.back().second = std::move(e.second);
    } else {
      sorted.push_back(std::move(e));
    }
  }
  entries_.swap(sorted);
  unsorted_ = false;
}

const Value* Object::find(std::string_view key) const {
  settle();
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
