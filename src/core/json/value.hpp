// The JSON value tree that results are built as before they become Python objects.
// Objects keep their keys in ascending byte order, so every emitted object comes out sorted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessar::json {

struct Value;
using Array = std::vector<Value>;

class Object {
 public:
  using Entry = std::pair<std::string, Value>;

  // Inserts or replaces `key`, keeping the entries sorted by key bytes.
  void set(std::string key, Value value);
  const Value* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
};

struct Null {};

struct Value {
  std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object> v;

  Value() : v(Null{}) {}
  Value(Null) : v(Null{}) {}
  Value(bool b) : v(b) {}
  Value(int i) : v(std::int64_t(i)) {}
  Value(std::int64_t i) : v(i) {}
  Value(std::uint8_t u) : v(std::uint64_t(u)) {}
  Value(std::uint16_t u) : v(std::uint64_t(u)) {}
  Value(std::uint32_t u) : v(std::uint64_t(u)) {}
  Value(std::uint64_t u) : v(u) {}
  Value(double d) : v(d) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(std::string_view s) : v(std::string(s)) {}
  Value(Array a) : v(std::move(a)) {}
  Value(Object o) : v(std::move(o)) {}
};

}  // namespace tessar::json
