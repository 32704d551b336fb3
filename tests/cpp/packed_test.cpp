/*
 * Checks the packing of a UUID into three whole numbers, made of bytes 0 to 5, 6 to 11 and 12 to
 * 15, held either as integers or as doubles. A double represents whole numbers up to 2^53 exactly,
 * so fields of 48, 48 and 32 bits lose nothing. The tests cover exact values, bit patterns that
 * would be NaN or negative zero if stored directly, agreement between field order and byte order,
 * and the refusal of doubles that are no field.
 */
#include "uuid/packed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace morvi {
namespace {

// Fills all 128 bits at random and sets no version or variant, since packing has to work for any
// sixteen bytes.
UuidBytes random_uuid(std::mt19937_64& rng) {
  UuidBytes b{};
  for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
  return b;
}

// The bytes of a double, big-endian, as a UUID's half: NA_real_ and its
// neighbours are the patterns a lossy storage would read as missing.
void put_double(UuidBytes& b, int at, double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  // Writes from the last byte back to the first, taking the lowest eight bits each time, so the
  // sign bit ends up at the top of b[at]. The offset must be at most 8 to stay inside the array.
  for (int i = 7; i >= 0; --i, bits >>= 8) b[static_cast<std::size_t>(at + i)] = bits & 0xff;
}

TEST(Packed, FieldsAreTheBigEndianIntegersOfTheirBytes) {
  const UuidBytes b{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef,
                    0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
  const PackedUuid p = pack_uuid(b);
  EXPECT_EQ(p.hi, 0x0123456789abULL);
  EXPECT_EQ(p.mid, 0xcdeffedcba98ULL);
  EXPECT_EQ(p.lo, 0x76543210ULL);
  EXPECT_EQ(unpack_uuid(p), b);
  const auto d = pack_uuid_doubles(b);
  // 0x0123456789ab written in decimal.
  EXPECT_EQ(d[0], 1250999896491.0);
  EXPECT_EQ(unpack_uuid_doubles(d[0], d[1], d[2]), b);
}

TEST(Packed, AdversarialBitPatternsRoundTripAndStayInRange) {
  const double r_na = [] {
    std::uint64_t bits = 0x7ff00000000007a2ULL;  // R's NA_real_
    double x;
    std::memcpy(&x, &bits, 8);
    return x;
  }();
  std::vector<UuidBytes> values{kNilUuid, kMaxUuid};
  for (double x : {r_na, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), -0.0}) {
    for (int at : {0, 8}) {
      UuidBytes b{};
      put_double(b, at, x);
      values.push_back(b);
    }
  }
  // The lone 0x80 lands at a different height of its field: at byte 0 hi is 2^47, at byte 4 hi is
  // 2^15, at byte 8 mid is 2^31 and at byte 12 lo is 2^31.
  for (int at : {0, 4, 8, 12}) {  // NA_integer_ in each quarter
    UuidBytes b{};
    b[static_cast<std::size_t>(at)] = 0x80;
    values.push_back(b);
  }
  for (const UuidBytes& b : values) {
    const auto d = pack_uuid_doubles(b);
    for (double x : d) {
      EXPECT_FALSE(std::isnan(x));
      EXPECT_FALSE(std::signbit(x));
      EXPECT_EQ(x, std::trunc(x));
    }
    EXPECT_EQ(unpack_uuid_doubles(d[0], d[1], d[2]), b);
  }
}

TEST(Packed, FieldOrderIsByteOrder) {
  std::mt19937_64 rng(20);
  std::vector<UuidBytes> values;
  for (int i = 0; i < 2000; ++i) {
    UuidBytes b = random_uuid(rng);
    // Many ties in the leading fields, so the later fields decide too.
    if (i % 3 == 0) std::fill(b.begin(), b.begin() + 6, 0x42);
    // Where i is a multiple of 15 both fills apply, so those values differ only in their last four
    // bytes and lo alone orders them.
    if (i % 5 == 0) std::fill(b.begin() + 6, b.begin() + 12, 0x17);
    values.push_back(b);
  }
  auto by_fields = values;
  std::sort(by_fields.begin(), by_fields.end(), [](const UuidBytes& a, const UuidBytes& b) {
    const auto x = pack_uuid_doubles(a), y = pack_uuid_doubles(b);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
  });
  std::sort(values.begin(), values.end());
  EXPECT_EQ(by_fields, values);
}

TEST(Packed, FieldsOutsideTheirRangesAreNoUuid) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double hi, mid, lo; };
  for (const Case& c : std::vector<Case>{{nan, 0, 0}, {0, nan, 0}, {0, 0, nan},
                                         {nan, nan, nan}, {-1, 0, 0}, {0.5, 0, 0},
                                         {kPackedWideLimit, 0, 0}, {0, kPackedWideLimit, 0},
                                         {0, 0, kPackedNarrowLimit}, {inf, 0, 0}, {0, -inf, 0},
                                         {1e300, 0, 0}}) {
    EXPECT_FALSE(unpack_uuid_doubles(c.hi, c.mid, c.lo).has_value())
        << c.hi << " " << c.mid << " " << c.lo;
  }
  // The limits are exclusive: one less in all three fields gives the value with every bit set,
  // which makes them 2^48 and 2^32.
  EXPECT_EQ(unpack_uuid_doubles(kPackedWideLimit - 1, kPackedWideLimit - 1, kPackedNarrowLimit - 1),
            kMaxUuid);
  // Negative zero compares equal to zero, so it is accepted as a field although packing does not
  // produce it.
  EXPECT_EQ(unpack_uuid_doubles(-0.0, 0, 0), kNilUuid);
}

}  // namespace
}  // namespace morvi
