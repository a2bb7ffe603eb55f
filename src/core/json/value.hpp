// The JSON value tree that results are built as before they become Python objects.
// Objects keep their keys in ascending byte order, so every emitted object comes out sorted.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace tessar::json {

// Where arrays and objects keep their elements. A result holds hundreds of thousands of small
// objects and one-element arrays (one per fight phase), made and dropped in bursts while it is
// converted: given back to the general allocator one by one, their blocks are merged with their
// freed neighbours and split again for the next player's. While a BlockReuse is alive on a
// thread, freed blocks of those two sizes (one value; an object's first eight entries) are kept
// and handed out again instead; other sizes, and every block outside such a span, go to operator
// new and delete as usual, so a block may be freed anywhere.
namespace blocks {
// The entries a new object makes room for: most of the result's objects hold a handful to a few
// dozen keys, and growing one entry at a time from nothing would move every entry several times.
inline constexpr std::size_t kObjectEntries = 8;
void* take(std::size_t bytes);
void give(void* block, std::size_t bytes) noexcept;
}  // namespace blocks

template <class T>
struct BlockAllocator {
  using value_type = T;
  BlockAllocator() = default;
  template <class U>
  BlockAllocator(const BlockAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(blocks::take(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { blocks::give(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const BlockAllocator<U>&) const noexcept {
    return true;
  }
};

// Keeps freed blocks for reuse on this thread while alive (spans may nest); the last one to end
// releases what is kept.
class BlockReuse {
 public:
  BlockReuse();
  BlockReuse(const BlockReuse&) = delete;
  BlockReuse& operator=(const BlockReuse&) = delete;
  ~BlockReuse();
};

struct Value;
using Array = std::vector<Value, BlockAllocator<Value>>;

// An object's key. Nearly every key is a string literal of the program: it is kept by address,
// with no copy, and a reader may remember what it made of it by that address. Text made at run
// time (ids, names) is copied and owned. The literal constructor is consteval, so a pointer that
// is not a literal cannot be kept by mistake: such text has to be passed as a string.
class Key {
 public:
  consteval Key(const char* literal) : data_(literal), size_(std::char_traits<char>::length(literal)) {}
  Key(std::string_view text) : data_(copy(text)), size_(text.size()), owned_(true) {}
  Key(const std::string& text) : Key(std::string_view(text)) {}
  Key(const Key& o) : data_(o.owned_ ? copy(o.view()) : o.data_), size_(o.size_), owned_(o.owned_) {}
  Key(Key&& o) noexcept : data_(o.data_), size_(o.size_), owned_(o.owned_) { o.owned_ = false; }
  Key& operator=(Key o) noexcept {
    std::swap(data_, o.data_);
    std::swap(size_, o.size_);
    std::swap(owned_, o.owned_);
    return *this;
  }
  constexpr ~Key() {
    if (owned_) delete[] data_;
  }

  std::string_view view() const { return {data_, size_}; }
  // The literal's address; nullptr for owned text.
  const char* literal() const { return owned_ ? nullptr : data_; }

 private:
  static const char* copy(std::string_view text) {
    char* d = new char[text.size() + 1];
    text.copy(d, text.size());
    d[text.size()] = '\0';
    return d;
  }

  const char* data_;
  std::size_t size_;
  bool owned_ = false;
};

class Object {
 public:
  using Entry = std::pair<Key, Value>;
  using Entries = std::vector<Entry, BlockAllocator<Entry>>;

  // Inserts or replaces `key`; the entries are read sorted by key bytes.
  void set(Key key, Value&& value);
  const Value* find(std::string_view key) const;
  const Entries& entries() const {
    settle();
    return entries_;
  }
  // Values may be changed in place (the keys may not: they keep the order).
  Entries& entries() {
    settle();
    return entries_;
  }
  std::size_t size() const;

 private:
  // Most objects are built in key order and stay sorted as they grow. A key that comes out of
  // order is appended and the entries are sorted once, when first read: inserting it in place
  // would move every entry after it, and the largest objects (a player's, with a hundred keys) are
  // filled by several helpers, each in its own order.
  void settle() const {
    if (unsorted_) sort_entries();
  }
  void sort_entries() const;

  mutable Entries entries_;
  mutable bool unsorted_ = false;
};

struct Null {};

// An array of unsigned integers stored packed: per-second series hold millions of them, and a
// full Value per element would cost five times the memory.
struct UIntArray {
  std::vector<std::uint64_t> items;
};

// The same as runs of (value, count): series that stay flat for long stretches.
struct UIntRuns {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> runs;
};

// One number of a NumberRows table: a signed or unsigned integer, a float, or null.
struct Number {
  enum class Kind : std::uint8_t { null, integer, uinteger, real };
  Kind kind = Kind::null;
  union {
    std::int64_t i;
    std::uint64_t u;
    double d;
  };

  Number() : i(0) {}
  Number(std::int64_t v) : kind(Kind::integer), i(v) {}
  Number(std::uint64_t v) : kind(Kind::uinteger), u(v) {}
  Number(double v) : kind(Kind::real), d(v) {}
  // Equal kind and bits: the same number to any reader.
  bool same_as(const Number& o) const { return kind == o.kind && u == o.u; }
};

// An array of equally long arrays of numbers ([[x, y], ...], [[time, value], ...]) stored packed,
// row after row: replay tracks and step series hold one short row per tick or change, and a full
// Value per row and per number would cost several times the memory.
struct NumberRows {
  std::size_t width = 0;
  std::vector<Number> items;  // width numbers per row
};

// A plain array of numbers stored packed: replay tracks hold one facing angle per tick.
struct NumberArray {
  std::vector<Number> items;
};

struct Value;

// An array whose elements are made one at a time, in index order, as it is read: a reader that
// converts each element and drops it holds one element's tree at a time, never the whole array's.
// `element` is called once per index.
struct Generated {
  std::size_t size = 0;
  std::function<Value(std::size_t)> element;
};

struct Value {
  std::variant<Null, bool, std::int64_t, std::uint64_t, double, std::string, Array, Object, UIntArray, UIntRuns,
               NumberRows, NumberArray, Generated>
      v;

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
  Value(UIntArray a) : v(std::move(a)) {}
  Value(UIntRuns r) : v(std::move(r)) {}
  Value(NumberRows r) : v(std::move(r)) {}
  Value(NumberArray a) : v(std::move(a)) {}
  Value(Generated g) : v(std::move(g)) {}
};

// The number a scalar Value holds: null for a null or any non-number.
Number number_of(const Value& value);

// Makes every element of every Generated array in `value`, leaving plain arrays: for readers that
// want the whole tree at once.
void expand(Value& value);

// Defined once Value is complete: measuring a vector needs the size of its elements.
inline std::size_t Object::size() const {
  settle();
  return entries_.size();
}

}  // namespace tessar::json
