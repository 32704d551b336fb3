/*
 * Sorts UUID keys in place and, separately, indexes them by value. The sort finds the first bit in
 * which a range differs, distributes the keys on the 11 bits from there and recurses into each
 * bucket, leaving short ranges to a comparison sort; all of it reports work to one counter that
 * triggers the poll. The index uses one linear probe for both insertion and lookup, over a table
 * sized once at construction.
 */
#include "uuid/order.h"

#include <algorithm>
#include <array>

namespace morvi {

namespace {

bool key_less(const OrderKey& x, const OrderKey& y) noexcept {
  if (x.hi != y.hi) return x.hi < y.hi;
  if (x.lo != y.lo) return x.lo < y.lo;
  return x.index < y.index;
}

int leading_zeros(std::uint64_t v) noexcept {
  int n = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 63; bit != 0 && (v & bit) == 0; bit >>= 1) ++n;
  return n;
}

// The 64 bits of the 128-bit key (hi, lo) that start `shift` bits from the top.
std::uint64_t bits_from(const OrderKey& k, int shift) noexcept {
  // Shifting by 64 is undefined, so 0 cannot take the next branch. A shift of 60 yields the low 4
  // bits of hi, then the top 60 of lo.
  if (shift == 0) return k.hi;
  if (shift < 64) return (k.hi << shift) | (k.lo >> (64 - shift));
  return k.lo << (shift - 64);
}

// Ranges up to kSmallRange go to std::sort; longer ones are split on
// kDigitBits bits (2048 buckets: a count table and write fronts that stay in
// cache, where 16 bits thrash it).
constexpr std::size_t kSmallRange = 512;
constexpr int kDigitBits = 11;

struct Sorter {
  OrderPoll poll;
  std::size_t since_poll = 0;

  void tick(std::size_t work) {
    since_poll += work;
    if (since_poll >= kOrderPollEvery) {
      since_poll = 0;
      if (poll != nullptr) poll();
    }
  }

  void sort(OrderKey* first, std::size_t count) {
    if (count < 2) return;
    if (count <= kSmallRange) {
      std::sort(first, first + count, key_less);
      tick(count * 8);
      return;
    }
    std::uint64_t hi_diff = 0;
    std::uint64_t lo_diff = 0;
    // A bit ends up set exactly when some key differs from the first one there.
    for (std::size_t i = 1; i < count; ++i) {
      hi_diff |= first[i].hi ^ first->hi;
      lo_diff |= first[i].lo ^ first->lo;
    }
    tick(count);
    if (hi_diff == 0 && lo_diff == 0) {
      // Equal keys: their index alone orders them.
      std::sort(first, first + count,
                [](const OrderKey& x, const OrderKey& y) { return x.index < y.index; });
      tick(count * 8);
      return;
    }
    // With hi_diff = 0x10 the shift is 59, so the digit is the low 5 bits of hi and the top 6 of
    // lo. The digit's top bit differs among the keys, so at least two buckets fill and every
    // recursive range is shorter.
    const int shift = hi_diff != 0 ? leading_zeros(hi_diff) : 64 + leading_zeros(lo_diff);
    distribute(first, count, shift, kDigitBits);
  }

  // One American-flag pass on the `width` bits from `shift`, then each bucket.
  void distribute(OrderKey* first, std::size_t count, int shift, int width) {
    const std::size_t buckets = std::size_t{1} << width;
    const int down = 64 - width;
    auto digit = [&](const OrderKey& k) { return static_cast<std::size_t>(bits_from(k, shift) >> down); };
    std::vector<std::size_t> start(buckets + 1, 0);
    // Counting one place up makes the running sum give bucket starts: counts 3, 0, 2 become 0, 3,
    // 3, 5.
    for (std::size_t i = 0; i < count; ++i) ++start[digit(first[i]) + 1];
    for (std::size_t b = 0; b < buckets; ++b) start[b + 1] += start[b];
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    tick(count);
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::size_t end = start[b + 1];
      std::size_t moved = 0;
      while (next[b] < end) {
        OrderKey held = first[next[b]];
        std::size_t d = digit(held);
        // Drops the held key at its bucket's write front and picks up the key there, until one
        // belonging to bucket b turns up.
        while (d != b) {
          std::swap(held, first[next[d]++]);
          d = digit(held);
          ++moved;
        }
        first[next[b]++] = held;
        ++moved;
      }
      // Ticking only here, with no key held outside the array, means a throwing poll loses none.
      tick(moved);
    }
    for (std::size_t b = 0; b < buckets; ++b) sort(first + start[b], start[b + 1] - start[b]);
  }
};

std::uint64_t mix(std::uint64_t hi, std::uint64_t lo) noexcept {
  std::uint64_t h = hi ^ (lo * 0x9E3779B97F4A7C15ULL);
  // Folds the high half down, since the table mask keeps only low bits.
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  h ^= h >> 32;
  return h;
}

}  // namespace

void sort_order_keys(OrderKey* keys, std::size_t count, OrderPoll poll) {
  Sorter sorter{poll};
  sorter.sort(keys, count);
}

UuidHashIndex::UuidHashIndex(std::size_t capacity_hint) {
  // A power of two lets the mask replace a modulo. A hint of 100 gives 256 slots, at most half
  // full if the hint holds.
  std::size_t size = 16;
  while (size < 2 * capacity_hint) size <<= 1;
  slots_.assign(size, Slot{0, 0, -1});
  mask_ = size - 1;
}

std::size_t UuidHashIndex::slot_of(std::uint64_t hi, std::uint64_t lo) const noexcept {
  // Ends only at a match or an empty slot, and the table never grows, so the hint must cover the
  // distinct keys.
  std::size_t at = static_cast<std::size_t>(mix(hi, lo)) & mask_;
  while (slots_[at].index >= 0 && (slots_[at].hi != hi || slots_[at].lo != lo)) at = (at + 1) & mask_;
  return at;
}

std::int64_t UuidHashIndex::insert(std::uint64_t hi, std::uint64_t lo, std::uint32_t index) {
  Slot& slot = slots_[slot_of(hi, lo)];
  // A duplicate keeps the earlier index.
  if (slot.index < 0) slot = Slot{hi, lo, index};
  return slot.index;
}

void UuidHashIndex::prefetch(std::uint64_t hi, std::uint64_t lo) const noexcept {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(&slots_[static_cast<std::size_t>(mix(hi, lo)) & mask_]);
#else
  (void)hi;
  (void)lo;
#endif
}

std::int64_t UuidHashIndex::find(std::uint64_t hi, std::uint64_t lo) const noexcept {
  // An absent key lands on an empty slot, whose index is already -1.
  return slots_[slot_of(hi, lo)].index;
}

}  // namespace morvi
