#include "inspect/timestamp.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "inspect/parse.h"
#include "uuid/time_based.h"

namespace morvi {
namespace {

UuidBytes value(const std::string& text) {
  const std::optional<UuidBytes> parsed = parse_uuid_text(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(UuidBytes{});
}

// The decimal text of ticks / 10^7, exact, read back by strtod: glibc's
// strtod rounds correctly, which makes it an oracle that shares no
// arithmetic with the code under test.
double oracle(std::int64_t ticks) {
  const std::uint64_t m = ticks < 0 ? 0 - static_cast<std::uint64_t>(ticks) : ticks;
  char text[48];
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%07" PRIu64, ticks < 0 ? "-" : "", m / 10000000,
                m % 10000000);
  return std::strtod(text, nullptr);
}

// Literals are rounded correctly by the compiler: each expected value is the
// nearest double to the exact decimal.
TEST(SecondsOfUnixTicks, NearestDoubleAcrossTheRange) {
  struct Case {
    std::int64_t ticks;
    double seconds;
  };
  const Case cases[] = {
      {0, 0.0},
      {1, 1e-7},
      {-1, -1e-7},
      {17000000001234567, 1700000000.1234567},
      {9007199254740992, 900719925.4740992},  // 2^53, the last exact count
      {9007199254740993, 900719925.4740993},
      {-kGregorianUnixTicks, -12219292800.0},  // 1582-10-15, the earliest
      {(std::int64_t{1} << 60) - 1 - kGregorianUnixTicks, 103072857660.6846975},  // the latest
  };
  for (const Case& c : cases) {
    EXPECT_EQ(seconds_of_unix_ticks(c.ticks), c.seconds) << c.ticks;
  }
}

// Random counts over the whole 60-bit field, and counts near the present
// (where adding the fraction before the epoch shift is off by an ulp or more).
TEST(SecondsOfUnixTicks, AgreesWithCorrectlyRoundedDecimal) {
  std::mt19937_64 gen(20261222);
  std::uniform_int_distribution<std::uint64_t> field(0, (std::uint64_t{1} << 60) - 1);
  std::uniform_int_distribution<std::int64_t> present(16e15, 18e15);
  for (int i = 0; i < 200000; ++i) {
    const std::int64_t ticks =
        i % 2 ? static_cast<std::int64_t>(field(gen)) - kGregorianUnixTicks : present(gen);
    ASSERT_EQ(seconds_of_unix_ticks(ticks), oracle(ticks)) << ticks;
  }
}

TEST(TimestampSeconds, ByVersionAndVariant) {
  struct Case {
    const char* uuid;
    std::optional<double> seconds;
  };
  const Case cases[] = {
      // One instant, 2023-11-14T22:13:20.1234567Z, in versions 1 and 6.
      {"04c29687-833b-11ee-9234-0123456789ab", 1700000000.1234567},
      {"1ee833b0-4c29-6687-9234-0123456789ab", 1700000000.1234567},
      {"018bcfe5-687b-7555-9555-555509080706", 1700000000.123},
      {"00000000-0000-7000-8000-000000000000", 0.0},
      {"ffffffff-ffff-7fff-bfff-ffffffffffff", 281474976710.655},
      {"00000000-0000-1000-8000-000000000000", -12219292800.0},
      {"13814000-1dd2-11b2-8000-000000000000", 0.0},  // 1970 in version 1
      // Other versions, and time versions of another variant: no time.
      {"5df41881-3aed-3515-88a7-2f4a814cf09e", std::nullopt},
      {"00000000-0000-0000-0000-000000000000", std::nullopt},
      {"04c29687-833b-11ee-1234-0123456789ab", std::nullopt},  // NCS
      {"04c29687-833b-11ee-d234-0123456789ab", std::nullopt},  // Microsoft
      {"018bcfe5-687b-7555-f555-555509080706", std::nullopt},  // future
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timestamp_seconds(value(c.uuid)), c.seconds) << c.uuid;
  }
}

}  // namespace
}  // namespace morvi
