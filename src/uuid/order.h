// Ordering and hashing of UUIDs by their 16 bytes, for the `morvi_uuid`
// vector's sort(), order(), xtfrm() and match(). Plain C++17: the caller
// hands in the keys and a poll callback, which may throw to end the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "uuid/uuid.h"

namespace morvi {

// A UUID as two big-endian 64-bit halves: comparing (hi, lo) is comparing
// the bytes in order. `tie` orders equal keys: the element's position in its
// vector, or whatever else the caller carries with the key and wants equal
// keys ordered by (sort() of the vector carries the element's string).
struct OrderKey {
  std::uint64_t hi;
  std::uint64_t lo;
  std::uint64_t tie;
};

inline OrderKey order_key(const UuidBytes& b, std::uint64_t index) noexcept {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  for (std::size_t k = 0; k < 8; ++k) hi = (hi << 8) | b[k];
  for (std::size_t k = 8; k < 16; ++k) lo = (lo << 8) | b[k];
  return OrderKey{hi, lo, index};
}

// A poll callback for the long loops: called about every kOrderPollEvery
// elements moved or compared.
using OrderPoll = void (*)();
inline constexpr std::size_t kOrderPollEvery = std::size_t{1} << 16;

// Sorts `keys` by (hi, lo, tie): the bytes in ascending order, ties in the
// order of `tie` (of their index, as a stable sort would leave them). An adaptive
// most-significant-digit radix sort: each range is split on up to 11 bits of
// its keys' range of values from the highest bit in which they differ, so
// runs of equal leading bytes (version 7 timestamps) cost no passes and keys
// that count up (version 7 counters) split evenly; ranges of up to 32 keys
// go to an insertion sort. Ranges of more than 65,536 keys are permuted in
// place, smaller ones through a scratch buffer of at most 65,536 keys (1.5
// MiB), plus one count table per level of recursion. `count` is below 2^32.
void sort_order_keys(OrderKey* keys, std::size_t count, OrderPoll poll);

// An open-addressing hash index of UUIDs: first(value) is the 0-based
// position of the first occurrence of value among those added, or -1.
class UuidHashIndex {
 public:
  explicit UuidHashIndex(std::size_t capacity_hint);
  // Adds `key` at position `index` unless an equal key is present; returns the
  // position of the first occurrence.
  std::int64_t insert(std::uint64_t hi, std::uint64_t lo, std::uint32_t index);
  std::int64_t find(std::uint64_t hi, std::uint64_t lo) const noexcept;
  // Asks the processor to fetch the slot where a probe for the key starts:
  // issued some keys ahead of the probes, it overlaps their memory latency.
  void prefetch(std::uint64_t hi, std::uint64_t lo) const noexcept;

 private:
  struct Slot {
    std::uint64_t hi;
    std::uint64_t lo;
    std::int64_t index;  // -1: empty
  };
  std::size_t slot_of(std::uint64_t hi, std::uint64_t lo) const noexcept;
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace morvi
