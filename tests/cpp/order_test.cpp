#include "uuid/order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace morvi {
namespace {

bool by_key_then_index(const OrderKey& x, const OrderKey& y) {
  if (x.hi != y.hi) return x.hi < y.hi;
  if (x.lo != y.lo) return x.lo < y.lo;
  return x.tie < y.tie;
}

// Keys whose differences sit where the radix passes split: a shared prefix
// (as version 7 timestamps give), ties, differences only in the low half,
// only in the last bit, and a counter that crosses a power of two under a
// shared prefix (its highest differing bit far above its range of values).
std::vector<OrderKey> shaped_keys(std::size_t n, int shape, std::mt19937_64& rng) {
  std::vector<OrderKey> keys(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t hi = rng();
    std::uint64_t lo = rng();
    switch (shape) {
      case 0: break;
      case 1: hi = 0x018bcfe5687b0000ULL | (rng() % 7); break;
      case 2: hi = 42; lo = rng() % 300; break;
      case 3: hi = ~0ULL; lo = rng() & 1; break;
      case 4: hi = rng() % 3; lo = rng() % 3; break;
      case 5: {
        const std::uint64_t count = 0xffffffffULL - n / 2 + (rng() % (n + 1));
        hi = 0x018bcfe5687b7000ULL + (count >> 4);
        lo = ((count & 15) << 60) | (rng() >> 4);
        break;
      }
    }
    keys[i] = OrderKey{hi, lo, static_cast<std::uint32_t>(i)};
  }
  return keys;
}

TEST(Order, SortsAsAStableSortByTheBytes) {
  std::mt19937_64 rng(7);
  // Sizes about the insertion sort's limit (32 keys) and the scratch
  // buffer's (65,536), where a range is permuted in place instead.
  for (int shape = 0; shape < 6; ++shape) {
    for (std::size_t n : {0u, 1u, 2u, 32u, 33u, 5000u, 65536u, 65537u, 300000u}) {
      std::vector<OrderKey> keys = shaped_keys(n, shape, rng);
      std::vector<OrderKey> want = keys;
      std::sort(want.begin(), want.end(), by_key_then_index);
      sort_order_keys(keys.data(), keys.size(), nullptr);
      ASSERT_TRUE(std::equal(keys.begin(), keys.end(), want.begin(), [](const OrderKey& a, const OrderKey& b) {
        return a.hi == b.hi && a.lo == b.lo && a.tie == b.tie;
      })) << "shape " << shape << ", n " << n;
    }
  }
}

TEST(Order, KeysAreTheBigEndianHalves) {
  UuidBytes b{};
  for (std::size_t i = 0; i < 16; ++i) b[i] = static_cast<std::uint8_t>(i + 1);
  const OrderKey k = order_key(b, 9);
  EXPECT_EQ(k.hi, 0x0102030405060708ULL);
  EXPECT_EQ(k.lo, 0x090a0b0c0d0e0f10ULL);
  EXPECT_EQ(k.tie, 9u);
}

// counting_poll has no state of its own, so the count lives in a global that the test must reset
// before sorting.
int polls = 0;
void counting_poll() { ++polls; }
void throwing_poll() { throw std::runtime_error("interrupted"); }

TEST(Order, PollsDuringALongSortAndAThrowEndsIt) {
  std::mt19937_64 rng(3);
  std::vector<OrderKey> keys = shaped_keys(1u << 20, 1, rng);
  polls = 0;
  sort_order_keys(keys.data(), keys.size(), counting_poll);
  // At least one poll per kOrderPollEvery units of work.
  EXPECT_GE(static_cast<std::size_t>(polls), keys.size() / kOrderPollEvery);
  // The first sort left the keys in order, so the throwing run gets fresh ones.
  keys = shaped_keys(1u << 20, 0, rng);
  EXPECT_THROW(sort_order_keys(keys.data(), keys.size(), throwing_poll), std::runtime_error);
}

TEST(HashIndex, GivesFirstOccurrences) {
  std::mt19937_64 rng(5);
  const std::size_t n = 20000;
  std::vector<OrderKey> keys = shaped_keys(n, 4, rng);  // nine distinct keys
  // The index fields of this second batch start at 0 again, which is why the loop below passes the
  // position i and not keys[i].index.
  std::vector<OrderKey> more = shaped_keys(n, 0, rng);
  keys.insert(keys.end(), more.begin(), more.end());
  UuidHashIndex index(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The search covers keys 0 to i and key i matches itself, so it finds i at the latest: a new
    // key is expected to return its own position.
    const std::size_t want = static_cast<std::size_t>(
        std::find_if(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     [&](const OrderKey& k) { return k.hi == keys[i].hi && k.lo == keys[i].lo; }) -
        keys.begin());
    if (i < 40 || i % 997 == 0) {
      ASSERT_EQ(index.insert(keys[i].hi, keys[i].lo, static_cast<std::uint32_t>(i)),
                static_cast<std::int64_t>(want));
    } else {
      index.insert(keys[i].hi, keys[i].lo, static_cast<std::uint32_t>(i));
    }
  }
  EXPECT_EQ(index.find(keys[n].hi, keys[n].lo), static_cast<std::int64_t>(n));
  // Shape 4 draws both halves from 0 to 2, so (3, 3) lies just outside it and stands for an absent
  // key.
  EXPECT_EQ(index.find(3, 3), -1);
}

}  // namespace
}  // namespace morvi
