// The generators as the routines use them, with the real Windows sources
// (BCryptGenRandom and GetSystemTimePreciseAsFileTime). Built only for Windows;
// the cross build runs it under Wine.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <iterator>
#include <optional>
#include <set>
#include <variant>

#include "inspect/timestamp.h"
#include "uuid/clock.h"
#include "uuid/process.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

// Reads `count` bytes from index `from`, most significant first: bytes 0x92, 0x34 give 0x9234.
// `count` must not exceed 8, or the leading bytes are shifted out of the result.
std::uint64_t big_endian(const UuidBytes& value, int from, int count) {
  std::uint64_t n = 0;
  for (int i = from; i < from + count; ++i) n = (n << 8) | value[i];
  return n;
}

int version_of(const UuidBytes& value) { return value[6] >> 4; }

std::uint16_t clock_sequence_of(const UuidBytes& value) {
  // Bytes 8 and 9 also hold the variant in their top two bits; the mask leaves the 14-bit
  // sequence, so 0x9234 gives 0x1234.
  return static_cast<std::uint16_t>(big_endian(value, 8, 2) & 0x3FFF);
}

TEST(WindowsSources, EveryGeneratorSetsVersionAndVariantAndDiffers) {
  struct Case {
    UuidBytes (*generate)();
    int version;
  };
  const Case cases[] = {{process_v4, 4}, {process_v1, 1}, {process_v6, 6}, {process_v7, 7}};
  for (const Case& c : cases) {
    std::set<UuidBytes> seen;
    for (int i = 0; i < 500; ++i) {
      const UuidBytes value = c.generate();
      ASSERT_EQ(version_of(value), c.version);
      // Only the top two bits are fixed, as binary 10, so byte 8 may be anything from 0x80 to
      // 0xBF.
      ASSERT_EQ(value[8] & 0xC0, 0x80) << "variant, version " << c.version;
      seen.insert(value);
    }
    // The set drops duplicates, so one repeated value would leave fewer than 500.
    EXPECT_EQ(seen.size(), 500u) << "version " << c.version;
  }
}

TEST(WindowsSources, TimeBasedValuesCarryTheHostTime) {
  struct Case {
    UuidBytes (*generate)();
    int version;
  };
  const Case cases[] = {{process_v1, 1}, {process_v6, 6}, {process_v7, 7}};
  for (const Case& c : cases) {
    const double before = static_cast<double>(std::time(nullptr));
    const std::optional<double> seconds = timestamp_seconds(c.generate());
    const double after = static_cast<double>(std::time(nullptr));
    ASSERT_TRUE(seconds.has_value()) << "version " << c.version;
    // std::time may read a coarser clock: allow one second either side.
    EXPECT_GE(*seconds, before - 1) << "version " << c.version;
    // std::time also drops the fraction: a value made at 100.7 s can be followed by a reading of
    // 100, which the extra second covers.
    EXPECT_LE(*seconds, after + 1) << "version " << c.version;
  }
}

TEST(WindowsSources, Versions1And6ShareOneRisingSequenceAndDrawFreshNodes) {
  // A braced list is evaluated left to right, so array order is call order, which the sequence
  // check below relies on.
  const UuidBytes values[] = {process_v1(), process_v1(), process_v6(), process_v1(),
                              process_v6()};
  std::set<std::uint64_t> nodes;
  for (std::size_t i = 0; i < std::size(values); ++i) {
    EXPECT_EQ(values[i][10] & 0x01, 1) << "multicast bit of node " << i;
    nodes.insert(big_endian(values[i], 10, 6));
    if (i > 0) {
      // The sequence wraps at 14 bits: 0x3FFF is followed by 0.
      EXPECT_EQ(clock_sequence_of(values[i]), (clock_sequence_of(values[i - 1]) + 1) & 0x3FFF)
          << "value " << i;
    }
  }
  EXPECT_EQ(nodes.size(), std::size(values));
}

TEST(WindowsSources, Version7RisesStrictly) {
  UuidBytes previous = process_v7();
  for (int i = 0; i < 5000; ++i) {
    const UuidBytes next = process_v7();
    // Strictly less, so a repeated value fails as well as a falling one.
    ASSERT_LT(previous, next) << "after " << i << " values";
    previous = next;
  }
}

TEST(WindowsSources, WallClockHasFiletimeResolution) {
  // FILETIME counts 100 ns intervals; other digits would mean a unit slip.
  for (int i = 0; i < 100; ++i) {
    const ClockReading reading = read_wall_clock();
    const UnixTime* time = std::get_if<UnixTime>(&reading);
    // get_if yields null when the reading holds another alternative, so this must stop the test
    // before the dereference below.
    ASSERT_NE(time, nullptr);
    ASSERT_EQ(time->nanoseconds % 100, 0u) << time->nanoseconds;
  }
}

}  // namespace
}  // namespace morvi

#endif  // _WIN32
