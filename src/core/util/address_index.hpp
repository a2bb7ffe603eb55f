// A flat hash map from 64-bit agent address to a 32-bit value (a dense actor index, a team id).
// Reading and every pass look agents up per event, so this is open addressing over one array
// instead of a node-based map.
#pragma once
#include <cstdint>
#include <vector>

namespace tessar {

class AddressIndex {
 public:
  // Inserts or replaces (a later insert of the same address wins).
  void set(std::uint64_t addr, std::uint32_t value);
  // Inline: every pass asks per event.
  const std::uint32_t* find(std::uint64_t addr) const {
    if (slots_.empty()) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(addr) & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.addr == addr) return &s.value;
    }
  }
  bool contains(std::uint64_t addr) const { return find(addr) != nullptr; }
  std::size_t size() const { return count_; }
  // Calls f(addr, value) for every entry, in no particular order.
  template <class F>
  void for_each(F&& f) const {
    for (const Slot& s : slots_) {
      if (s.used) f(s.addr, s.value);
    }
  }

 // Spreads 64-bit keys over the slots; the other flat tables use it too.
  static std::uint64_t hash(std::uint64_t a) {
    a ^= a >> 33;
    a *= 0xff51afd7ed558ccdULL;
    a ^= a >> 33;
    return a;
  }

 private:
  struct Slot {
    std::uint64_t addr;
    std::uint32_t value;
    bool used;
  };
  void grow();

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace tessar
