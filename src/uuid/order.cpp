#include "uuid/order.h"

#include <algorithm>
#include <array>

namespace morvi {

namespace {

bool key_less(const OrderKey& x, const OrderKey& y) noexcept {
  if (x.hi != y.hi) return x.hi < y.hi;
  if (x.lo != y.lo) return x.lo < y.lo;
  return x.tie < y.tie;
}

int leading_zeros(std::uint64_t v) noexcept { return v == 0 ? 64 : __builtin_clzll(v); }

int bit_width(std::size_t v) noexcept { return 64 - leading_zeros(static_cast<std::uint64_t>(v)); }

// The 64 bits of the 128-bit key (hi, lo) that start `shift` bits from the top.
std::uint64_t bits_from(const OrderKey& k, int shift) noexcept {
  // Shifting by 64 is undefined, so 0 cannot take the next branch. A shift of 60 yields the low 4
  // bits of hi, then the top 60 of lo.
  if (shift == 0) return k.hi;
  if (shift < 64) return (k.hi << shift) | (k.lo >> (64 - shift));
  return k.lo << (shift - 64);
}

// Ranges up to kSmallRange keys go to an insertion sort. A longer range is
// split on the digit that starts at the highest bit in which its keys
// differ, about a quarter as many buckets as keys and at most
// 2^kMaxDigitBits (2048: the count table and write fronts stay in cache,
// where 16 bits thrash it), so each bucket holds a few keys and the next
// level is small.
constexpr std::size_t kSmallRange = 32;
constexpr int kMinDigitBits = 3;
constexpr std::size_t kScratchKeys = std::size_t{1} << 16;
constexpr int kMaxDigitBits = 11;

int digit_bits_for(std::size_t count) noexcept {
  const int bits = bit_width(count) - 2;
  return bits < kMinDigitBits ? kMinDigitBits : bits > kMaxDigitBits ? kMaxDigitBits : bits;
}

template <class Less>
void insertion_sort(OrderKey* first, std::size_t count, Less less) noexcept {
  for (std::size_t i = 1; i < count; ++i) {
    const OrderKey held = first[i];
    std::size_t j = i;
    for (; j > 0 && less(held, first[j - 1]); --j) first[j] = first[j - 1];
    first[j] = held;
  }
}

struct Sorter {
  OrderPoll poll;
  std::size_t since_poll = 0;
  // One bucket table per level of recursion, made at the level's first use:
  // bucket starts (buckets + 1) then write fronts (buckets). Counts fit 32
  // bits, as the count of keys does.
  std::vector<std::vector<std::uint32_t>> tables;
  // The buffer that ranges of at most kScratchKeys are counted into.
  std::vector<OrderKey> scratch;

  void tick(std::size_t work) {
    since_poll += work;
    if (since_poll >= kOrderPollEvery) {
      since_poll = 0;
      if (poll != nullptr) poll();
    }
  }

  void sort(OrderKey* first, std::size_t count, std::size_t depth) {
    if (count < 2) return;
    if (count <= kSmallRange) {
      insertion_sort(first, count, key_less);
      tick(count * 4);
      return;
    }
    // The least and greatest key: every key lies between them, so the
    // highest bit in which any two keys differ is the highest in which
    // these two do.
    OrderKey low = *first;
    OrderKey high = *first;
    for (std::size_t i = 1; i < count; ++i) {
      const OrderKey& k = first[i];
      if (k.hi < low.hi || (k.hi == low.hi && k.lo < low.lo)) low = k;
      if (k.hi > high.hi || (k.hi == high.hi && k.lo > high.lo)) high = k;
    }
    tick(count);
    if (low.hi == high.hi && low.lo == high.lo) {
      // Equal keys: their tie alone orders them.
      std::sort(first, first + count, [](const OrderKey& x, const OrderKey& y) { return x.tie < y.tie; });
      tick(count * 8);
      return;
    }
    const int shift = low.hi != high.hi ? leading_zeros(low.hi ^ high.hi) : 64 + leading_zeros(low.lo ^ high.lo);
    distribute(first, count, depth, shift, bits_from(low, shift), bits_from(high, shift) - bits_from(low, shift));
  }

  // One pass on the 64 bits from `shift`, less `base`, the least of them,
  // and cut to a digit of digit_bits_for(count) bits: splitting the keys'
  // range of values rather than fixed bit positions keeps the buckets even
  // where the keys count up across a power of two (the counter of version
  // 7). Then each bucket. A range that fits the scratch buffer is counted
  // into it and copied back (no branch that depends on the keys); a longer
  // one is permuted in place, American flag fashion, so the extra memory
  // stays bounded.
  void distribute(OrderKey* first, std::size_t count, std::size_t depth, int shift, std::uint64_t base,
                  std::uint64_t span) {
    const int span_bits = 64 - leading_zeros(span);
    const int width = digit_bits_for(count);
    const int down = span_bits > width ? span_bits - width : 0;
    const std::size_t buckets = static_cast<std::size_t>(span >> down) + 1;
    auto digit = [&](const OrderKey& k) { return static_cast<std::size_t>((bits_from(k, shift) - base) >> down); };
    if (tables.size() <= depth) tables.resize(depth + 1);
    std::vector<std::uint32_t>& table = tables[depth];
    table.assign(2 * buckets + 1, 0);
    std::uint32_t* start = table.data();
    std::uint32_t* next = start + buckets + 1;
    for (std::size_t i = 0; i < count; ++i) ++start[digit(first[i]) + 1];
    for (std::size_t b = 0; b < buckets; ++b) {
      start[b + 1] += start[b];
      next[b] = start[b];
    }
    tick(count);
    if (count <= kScratchKeys) {
      if (scratch.size() < count) scratch.resize(count <= kScratchKeys / 16 ? kScratchKeys / 16 : kScratchKeys);
      OrderKey* to = scratch.data();
      for (std::size_t i = 0; i < count; ++i) to[next[digit(first[i])]++] = first[i];
      std::copy(to, to + count, first);
      tick(2 * count);
    } else {
      for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t end = start[b + 1];
        std::size_t moved = 0;
        while (next[b] < end) {
          OrderKey held = first[next[b]];
          std::size_t d = digit(held);
          while (d != b) {
            std::swap(held, first[next[d]++]);
            d = digit(held);
            ++moved;
          }
          first[next[b]++] = held;
          ++moved;
        }
        tick(moved);
      }
    }
    // The table of this level is read while deeper levels use their own.
    for (std::size_t b = 0; b < buckets; ++b) {
      const std::uint32_t* bounds = tables[depth].data();
      sort(first + bounds[b], bounds[b + 1] - bounds[b], depth + 1);
    }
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
  Sorter sorter{poll, 0, {}, {}};
  sorter.sort(keys, count, 0);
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
