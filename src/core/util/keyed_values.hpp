// A flat hash map from a 64-bit composite key to a small record, the record kept in the hash slot
// itself. The per-hit tables of large fights are far larger than the cache and are met in no
// order: a key-to-slot index beside a value array costs two cache misses per hit, this one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "util/address_index.hpp"

namespace tessar {

// Something to be counted under a key, gathered before the counting (see KeyedValues::update).
template <class E>
struct Keyed {
  std::uint64_t key;
  const E* item;
};

// kEmpty marks a free slot, so no key may equal it: keys whose high half is a count or an index
// (a pair number, an enemy rank, a group number) never do.
template <class T>
class KeyedValues {
 public:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);

  // The record of key, value-initialised when the key is new. The reference holds until the next
  // call.
  T& at(std::uint64_t key) {
    if (last_key_ == key) return slots_[last_].value;
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();  // at most three quarters full
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash(key) & mask;
    while (slots_[i].key != key && slots_[i].key != kEmpty) i = (i + 1) & mask;
    if (slots_[i].key == kEmpty) {
      slots_[i].key = key;
      ++count_;
    }
    last_key_ = key;
    last_ = i;
    return slots_[i].value;
  }
  // Calls f(at(item.key), item) for each item in order. Each record's slot is asked for a few
  // items ahead: where the table is far larger than the cache and met in no order, nearly every
  // record would otherwise be a cache miss waited for.
  template <class Items, class F>
  void update(const Items& items, F&& f) {
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i + kAhead < items.size() && !slots_.empty()) {
        __builtin_prefetch(&slots_[hash(items[i + kAhead].key) & (slots_.size() - 1)]);
      }
      f(at(items[i].key), items[i]);
    }
  }
  std::size_t size() const { return count_; }
  // Calls f(key, record) for every key, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.key != kEmpty) f(s.key, s.value);
    }
  }
  // Calls f(key, record) for every key, in ascending key order.
  template <class F>
  void for_each_sorted(F&& f) const {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order;
    order.reserve(count_);
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (slots_[i].key != kEmpty) order.emplace_back(slots_[i].key, std::uint32_t(i));
    }
    std::sort(order.begin(), order.end());
    for (const auto& [key, i] : order) f(key, slots_[i].value);
  }

 private:
  struct Slot {
    std::uint64_t key = kEmpty;
    T value{};
  };
  static std::uint64_t hash(std::uint64_t key) { return AddressIndex::hash(key); }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(old.empty() ? 16 : old.size() * 2);
    const std::size_t mask = slots_.size() - 1;
    for (Slot& s : old) {
      if (s.key == kEmpty) continue;
      std::size_t i = hash(s.key) & mask;
      while (slots_[i].key != kEmpty) i = (i + 1) & mask;
      slots_[i] = std::move(s);
    }
    // The remembered slot moved.
    last_key_ = kEmpty;
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::uint64_t last_key_ = kEmpty;
  std::size_t last_ = 0;
};

}  // namespace tessar
