#include "json/value.hpp"

#include <algorithm>
#include <new>
#include <utility>

namespace tessar::json {

namespace {
bool key_less(const Object::Entry& e, std::string_view key) {
  // std::string comparison is by unsigned byte value (char_traits<char>::lt compares as unsigned char).
  return e.first.view() < key;
}
}  // namespace

namespace blocks {
namespace {

struct FreeBlock {
  FreeBlock* next;
};

// The blocks of one size kept on this thread, as a list threaded through the blocks themselves.
struct Kept {
  FreeBlock* head = nullptr;
  std::size_t count = 0;

  void release() noexcept {
    while (head) ::operator delete(std::exchange(head, head->next));
    count = 0;
  }
};

struct Reuse {
  Kept one_value;     // one-element arrays
  Kept object_start;  // objects' first blocks
  int spans = 0;      // BlockReuse objects alive on this thread

  Kept* kept_for(std::size_t bytes) {
    if (bytes == sizeof(Value)) return &one_value;
    if (bytes == kObjectEntries * sizeof(Object::Entry)) return &object_start;
    return nullptr;
  }
};
thread_local Reuse reuse;

// Enough for most of a player's or target's tree, which is dropped before the next one is made;
// beyond it a block goes back to the general allocator. Kept blocks are memory no one else can
// use: a result that is only consumed (the native report) frees its blocks and makes none, and
// a larger cap raised the peak of a big fight by several megabytes.
constexpr std::size_t kMaxKept = std::size_t(1) << 11;

// Under the sanitizers every block goes back at once, so that a use after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeep = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeep = false;
#else
constexpr bool kKeep = true;
#endif
#else
constexpr bool kKeep = true;
#endif

}  // namespace

void* take(std::size_t bytes) {
  Kept* k = reuse.kept_for(bytes);
  if (k && k->head) {
    --k->count;
    return std::exchange(k->head, k->head->next);
  }
  return ::operator new(bytes);
}

void give(void* block, std::size_t bytes) noexcept {
  Kept* k = kKeep && reuse.spans > 0 ? reuse.kept_for(bytes) : nullptr;
  if (k && k->count < kMaxKept) {
    k->head = ::new (block) FreeBlock{k->head};
    ++k->count;
    return;
  }
  ::operator delete(block);
}

}  // namespace blocks

BlockReuse::BlockReuse() { ++blocks::reuse.spans; }

BlockReuse::~BlockReuse() {
  if (--blocks::reuse.spans == 0) {
    blocks::reuse.one_value.release();
    blocks::reuse.object_start.release();
  }
}

void Object::set(Key key, Value&& value) {
  if (entries_.capacity() == 0) entries_.reserve(blocks::kObjectEntries);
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
  Entries sorted;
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
