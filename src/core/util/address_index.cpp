/*
 * Inserts into an open-addressing table: set probes linearly from the hashed slot and grows the
 * array first, so the table is never more than half full and a free slot always ends the probe.
 */
#include "util/address_index.hpp"

namespace tessar {

void AddressIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  // Sizes stay powers of two (16, 32, ...) for the mask; with 16 slots the 9th insert grows, since
  // 9 * 2 > 16. count_ restarts because set recounts every reinserted entry.
  slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{0, 0, false});
  count_ = 0;
  for (const Slot& s : old) {
    if (s.used) set(s.addr, s.value);
  }
}

void AddressIndex::set(std::uint64_t addr, std::uint32_t value) {
  if ((count_ + 1) * 2 > slots_.size()) grow();  // at most half full keeps probes short
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash(addr) & mask;; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (!s.used) {
      s = Slot{addr, value, true};
      ++count_;
      return;
    }
    if (s.addr == addr) {
      s.value = value;
      return;
    }
  }
}

}  // namespace tessar
