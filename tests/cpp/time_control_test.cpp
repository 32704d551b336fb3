#include "uuid/time_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "inspect/parse.h"
#include "inspect/timestamp.h"
#include "uuid/abort.h"
#include "uuid/time_based.h"
#include "uuid/time_grid.h"

namespace morvi {
namespace {

// ---- fixtures ----------------------------------------------------------------

// The double nearest to count / per_second, from its exact decimal text read
// back by glibc's strtod, which rounds correctly: an oracle that shares no
// arithmetic with nearest_seconds.
double oracle(std::int64_t count, std::uint32_t per_second) {
  // 10^digits / per_second is the whole number `scale` for these grids.
  int digits = 0;
  std::uint64_t scale = 0;
  if (per_second == 1000) digits = 3, scale = 1;
  if (per_second == 10000000) digits = 7, scale = 1;
  if (per_second == kV7StepsPerSecond) digits = 15, scale = 244140625;  // 5^12
  EXPECT_NE(digits, 0);
  const std::uint64_t m = count < 0 ? 0 - static_cast<std::uint64_t>(count) : count;
  char text[64];
  std::snprintf(text, sizeof text, "%s%" PRIu64 ".%0*" PRIu64, count < 0 ? "-" : "", m / per_second,
                digits, (m % per_second) * scale);
  return std::strtod(text, nullptr);
}

// Fixed draws: every byte `fill`.
struct FixedRandom {
  std::uint8_t fill;
  std::size_t draws = 0;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    ++draws;
    for (std::size_t i = 0; i < length; ++i) data[i] = fill;
    return std::nullopt;
  }
};

// A clock that serves readings from a list, in turn, the last one forever.
struct ScriptedClock {
  std::vector<UnixTime> readings;
  std::size_t next = 0;
  ClockReading operator()() {
    const UnixTime t = readings[next < readings.size() ? next : readings.size() - 1];
    ++next;
    return t;
  }
};

UuidBytes value(const std::string& text) {
  const std::optional<UuidBytes> parsed = parse_uuid_text(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(UuidBytes{});
}

std::uint32_t fraction_of(const UuidBytes& u) { return static_cast<std::uint32_t>(stamp_of_v7(u).counter >> 30); }

// ---- the grids -------------------------------------------------------------------

TEST(NearestSeconds, MatchesTheDecimalOracleOnEveryGrid) {
  std::mt19937_64 gen(7);
  for (const std::uint32_t q : {1000u, kV7StepsPerSecond, 10000000u}) {
    std::uniform_int_distribution<std::int64_t> big(-(std::int64_t{1} << 61), std::int64_t{1} << 61);
    std::uniform_int_distribution<std::int64_t> near53((std::int64_t{1} << 53) - 1000, (std::int64_t{1} << 53) + 1000);
    for (int i = 0; i < 20000; ++i) {
      const std::int64_t count = i % 3 == 0 ? near53(gen) : big(gen);
      ASSERT_EQ(nearest_seconds(count, q), oracle(count, q)) << count << " / " << q;
    }
  }
}

// The rule for given times, stated a second way: the shortest "%.*e" text
// that strtod reads back as the same double, its digits multiplied by
// per_second in decimal by hand, the digits after the point cut off (the
// floor, one less for a negative time with any nonzero digit cut).
std::int64_t rule_oracle(double t, std::uint32_t per_second) {
  char text[64];
  for (int precision = 0; precision < 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*e", precision, std::fabs(t));
    if (std::strtod(text, nullptr) == std::fabs(t)) break;
  }
  std::string digits;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(p + 1) - static_cast<int>(digits.size() - 1);
  // digits * per_second, most significant digit first.
  std::string product;
  std::uint64_t carry = 0;
  for (auto d = digits.rbegin(); d != digits.rend(); ++d) {
    carry += static_cast<std::uint64_t>(*d - '0') * per_second;
    product.insert(product.begin(), static_cast<char>('0' + carry % 10));
    carry /= 10;
  }
  for (; carry != 0; carry /= 10) product.insert(product.begin(), static_cast<char>('0' + carry % 10));
  bool cut = false;
  if (exponent >= 0) {
    product.append(static_cast<std::size_t>(exponent), '0');
  } else {
    const std::size_t drop = std::min(product.size(), static_cast<std::size_t>(-exponent));
    cut = product.find_first_not_of('0', product.size() - drop) != std::string::npos;
    product.resize(product.size() - drop);
  }
  const std::int64_t whole = product.empty() ? 0 : std::stoll(product);
  return t < 0 ? -whole - (cut ? 1 : 0) : whole;
}

// floor_count is the rule, checked against the oracle for times of every size
// and sign on every grid, half of them a count's own double (the times that
// a floor of the double itself gets wrong) or the double beside it.
TEST(FloorCount, IsTheShortestDecimalFloored) {
  std::mt19937_64 gen(11);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const std::uint32_t q : {1000u, kV7StepsPerSecond, 10000000u}) {
    for (const double scale : {1e-6, 1.0, 1e6, 1.7e9, 1.2e10, 1e11, 2.8e11}) {
      for (int i = 0; i < 2000; ++i) {
        double t = unit(gen) * scale;
        if (i % 2) t = oracle(static_cast<std::int64_t>(t * q), q);
        // The doubles beside a count's own, on either side.
        if (i % 4 == 3) t = std::nextafter(t, i % 8 == 3 ? INFINITY : -INFINITY);
        const std::optional<std::int64_t> k = floor_count(t, q);
        ASSERT_TRUE(k.has_value()) << t;
        ASSERT_EQ(*k, rule_oracle(t, q)) << std::hexfloat << t << " per " << q;
      }
    }
  }
}

TEST(FloorCount, WorkedCases) {
  struct Case {
    double seconds;
    std::uint32_t per_second;
    std::int64_t count;
  };
  const Case cases[] = {
      {0.0, 10000000, 0},
      {-0.0, 10000000, 0},
      {1.005, 1000, 1005},                               // the double lies below 1.005
      {1.0000001, 10000000, 10000001},                   // a whole tick keeps it
      {1e-7, 10000000, 1},                               // written in exponent form
      {-1e-7, 10000000, -1},                             // one tick before 1970
      {-1.5e-7, 10000000, -2},                           // floors down, away from zero
      {-5e-324, 10000000, -1},                           // the smallest negative double
      {5e-324, 10000000, 0},
      {1767225600.123, 10000000, 17672256001230000},
      {1700000000.1234567, 10000000, 17000000001234567},  // two ticks share this double: as written
      {1700000000.1234567, kV7StepsPerSecond, 6963200000505678},  // step 1870 of its millisecond
      {-12219292800.0, 10000000, -122192928000000000},   // 1582-10-15, Gregorian tick 0
      {1e11, kV7StepsPerSecond, 409600000000000000},      // a whole second is its exact step
      {281474976710.655, 1000, (std::int64_t{1} << 48) - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(floor_count(c.seconds, c.per_second), c.count) << c.seconds;
  for (const double bad : {std::nan(""), double{INFINITY}, -double{INFINITY}, 0x1p39, -0x1p39}) {
    EXPECT_FALSE(floor_count(bad, 10000000).has_value()) << bad;
  }
}

// The grid's cheap path (no call, no division) gives the count of the
// shortest decimal wherever it answers: at, just below and just above grid
// points, times written in whole milliseconds or ticks (which it must
// answer: they are what users give), fractions that round in binary, powers
// of two and far and negative times (which it leaves to the decimal), and
// times drawn at random near counts and anywhere.
TEST(FloorCount, DecimalGridPathIsTheRuleWhereItAnswers) {
  using detail::floor_count_of_shortest_decimal;
  using detail::floor_count_on_decimal_grid;
  struct Case {
    double seconds;
    std::uint32_t per_second;
    bool answers;  // the cheap path must answer (false: it may or may not)
  };
  const double written = 1700000000.123;
  const Case cases[] = {
      {written, 1000, true},
      {std::nextafter(written, 0.0), 1000, true},
      {std::nextafter(written, INFINITY), 1000, true},
      {1.005, 1000, true},                     // the double lies below 1.005
      {1.1 + 2.2, 1000, true},                 // 3.3000000000000003
      {1767225600.999, 1000, true},            // the last millisecond of a second
      {1767225601.0, 1000, false},             // a whole second: its own double
      {281474976710.655, 1000, true},          // the last millisecond of version 7
      {1099511627775.999, 1000, false},        // past 2^39: the decimal's
      {1.0000001, 10000000, true},
      {10.1234567, 10000000, true},
      {100000000.1234567, 10000000, true},     // below 2^50 ticks
      {1700000000.1234567, 10000000, false},   // past 2^50 ticks: the decimal's
      {0x1p30, 1000, false},                   // a power of two
      {0x1p30 + 0x1p-22, 1000, true},          // the double after it
      {0.999, 1000, false},                    // below one second: the decimal's
      {-1.005, 1000, false},                   // before 1970: the decimal's
      {1, 1, false},
      {2.5, 1, true},
  };
  for (const Case& c : cases) {
    const std::optional<std::int64_t> fast = floor_count_on_decimal_grid(c.seconds, c.per_second);
    if (c.answers) EXPECT_TRUE(fast.has_value()) << std::hexfloat << c.seconds << " per " << c.per_second;
    if (fast) {
      EXPECT_EQ(*fast, floor_count_of_shortest_decimal(c.seconds, c.per_second))
          << std::hexfloat << c.seconds << " per " << c.per_second;
    }
  }
  std::mt19937_64 gen(37);
  for (const std::uint32_t q : {1u, 1000u, 10000000u}) {
    std::uniform_real_distribution<double> seconds(1.0, q == 10000000u ? 1.1e8 : 0x1p39);
    std::uniform_int_distribution<int> steps(-3, 3);
    for (int i = 0; i < 200000; ++i) {
      double t = seconds(gen);
      // Half of them a count's own double or a few doubles beside it.
      if (i % 2) {
        t = nearest_seconds(static_cast<std::uint64_t>(t * q), q);
        for (int k = steps(gen); k != 0; k += k < 0 ? 1 : -1) t = std::nextafter(t, k < 0 ? 0.0 : INFINITY);
      }
      const std::optional<std::int64_t> fast = floor_count_on_decimal_grid(t, q);
      if (fast) ASSERT_EQ(*fast, floor_count_of_shortest_decimal(t, q)) << std::hexfloat << t << " per " << q;
    }
  }
}

// What uuid_timestamp reads back holds the count again under the rule, for
// every count that some given time has, and never falls as counts rise.
TEST(SecondsOfCount, ReadsBackToTheSameCountAndNeverFalls) {
  std::mt19937_64 gen(5);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const std::uint32_t q : {1000u, kV7StepsPerSecond, 10000000u}) {
    for (const double scale : {1.0, 1e6, 1.7e9, 1e10, 2.8e11}) {
      for (int i = 0; i < 2000; ++i) {
        const double t = unit(gen) * scale;
        const std::int64_t k = *floor_count(t, q);
        ASSERT_EQ(floor_count(seconds_of_count(k, q), q), k) << std::hexfloat << t << " per " << q;
        // On the millisecond and tick grids that is the nearest double, which
        // uuid_timestamp gives for them.
        if (q != kV7StepsPerSecond) ASSERT_EQ(seconds_of_count(k, q), nearest_seconds(k, q)) << k;
      }
    }
    for (const std::int64_t start : {std::int64_t{17000000001234000}, std::int64_t{6963200000505000},
                                     std::int64_t{-50050223308800000}}) {
      double last = -INFINITY;
      for (std::int64_t k = start; k < start + 5000; ++k) {
        const double t = seconds_of_count(k, q);
        ASSERT_LE(last, t) << k << " per " << q;
        last = t;
      }
    }
  }
}

// ---- versions 1 and 6 at given times ---------------------------------------------

TEST(GregorianTicksOfSeconds, SpanTheSixtyBitField) {
  constexpr std::uint64_t kOffset = 0x01B21DD213814000;
  constexpr std::uint64_t kLast = (std::uint64_t{1} << 60) - 1;
  const double first = -12219292800.0;
  // The last given time in range: the double of tick 2^60 reads as
  // 103072857660.6847, 25 ticks past the field; the double below it, 150
  // ticks lower, holds tick 2^60 - 176.
  const double last = 103072857660.68468;
  EXPECT_EQ(gregorian_ticks_of_seconds(first), 0u);
  EXPECT_FALSE(gregorian_ticks_of_seconds(std::nextafter(first, -INFINITY)).has_value());
  EXPECT_EQ(gregorian_ticks_of_seconds(last), kLast - 175);
  EXPECT_FALSE(gregorian_ticks_of_seconds(std::nextafter(last, INFINITY)).has_value());
  EXPECT_EQ(gregorian_ticks_of_seconds(0.0), kOffset);
  EXPECT_EQ(gregorian_ticks_of_seconds(1700000000.1234567), kOffset + 17000000001234567u);
  EXPECT_FALSE(gregorian_ticks_of_seconds(std::nan("")).has_value());
}

struct QueuedRandom {
  std::vector<std::vector<std::uint8_t>> draws;
  std::size_t next = 0;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    if (next == draws.size()) {
      ADD_FAILURE() << "unexpected draw of " << length << " bytes";
      return EntropyError{99};
    }
    const std::vector<std::uint8_t>& bytes = draws[next++];
    EXPECT_EQ(bytes.size(), length);
    for (std::size_t k = 0; k < length && k < bytes.size(); ++k) data[k] = bytes[k];
    return std::nullopt;
  }
};

// The call's sequence is seeded at its first UUID (after that UUID's node)
// and counts on; every UUID draws its own node.
TEST(GregorianAt, SeedsTheCallsSequenceOnceAndCountsOn) {
  const std::vector<std::uint8_t> node_a(16, 0x10), node_b(16, 0x20);
  QueuedRandom random{{node_a, {0x3f, 0xff}, node_b}};
  ClockSequenceState call;
  const std::uint64_t ticks = 0x1ee833b04c29687;
  const UuidBytes first = generate_gregorian_at(call, ticks, random, layout_v1);
  const UuidBytes second = generate_gregorian_at(call, ticks + 1, random, layout_v6);
  EXPECT_EQ(first, value("04c29687-833b-11ee-bfff-111010101010"));
  EXPECT_EQ(second, value("1ee833b0-4c29-6688-8000-212020202020"));  // 0x3fff + 1 wraps to 0
  EXPECT_EQ(ticks_of_v1(first), ticks);
  EXPECT_EQ(ticks_of_v6(second), ticks + 1);
}

// ---- version 7 with the fraction ---------------------------------------------------

TEST(V7Fraction, LayoutAndItsReadingBack) {
  const UuidBytes u = layout_v7_fraction(0x0123456789ab, 0xabc, 0x3fedcba987654321);
  EXPECT_EQ(u, value("01234567-89ab-7abc-bfed-cba987654321"));
  EXPECT_EQ(fraction_of(u), 0xabcu);
  // The double nearest to this step reads as the step below under the rule
  // for given times; the time read back is the double above it, which reads
  // as this step.
  const std::int64_t step = (std::int64_t{0x0123456789ab} << 12) | 0xabc;
  const double nearest = oracle(step, kV7StepsPerSecond);
  EXPECT_EQ(floor_count(nearest, kV7StepsPerSecond), step - 1);
  EXPECT_EQ(timestamp_seconds_with_fraction(u), std::nextafter(nearest, INFINITY));
  EXPECT_EQ(floor_count(*timestamp_seconds_with_fraction(u), kV7StepsPerSecond), step);
  EXPECT_EQ(timestamp_seconds(u), 0x0123456789ab / 1000.0);
}

TEST(V7StepsOfSeconds, MillisecondAsV7AndTheFractionFloored) {
  struct Case {
    double seconds;
    std::uint64_t millis;
    std::uint32_t fraction;
  };
  const Case cases[] = {
      {1.0005, 1000, 2048},
      {1.00025, 1000, 1024},
      {1.000999, 1000, 4091},                    // 0.999 * 4096 = 4091.9
      {0.001, 1, 0},                             // the double lies below 1 ms
      // The last millisecond, its first step: the double lies 29 us past it,
      // but it reads as the whole millisecond.
      {281474976710.655, (std::uint64_t{1} << 48) - 1, 0},
      {281474976710.65594, (std::uint64_t{1} << 48) - 1, 3850},  // the last time of the field
      {1700000000.1234567, 1700000000123, 1870},                 // floor(0.4567 * 4096)
      {5e9, 5000000000000, 0},
  };
  for (const Case& c : cases) {
    const std::optional<std::uint64_t> steps = v7_steps_of_seconds(c.seconds);
    ASSERT_TRUE(steps.has_value()) << c.seconds;
    EXPECT_EQ(*steps >> 12, c.millis) << c.seconds;
    EXPECT_EQ(*steps & 0xfff, c.fraction) << c.seconds;
  }
  for (const double bad : {-1e-300, 281474976710.656, std::nan("")}) {
    EXPECT_FALSE(v7_steps_of_seconds(bad).has_value()) << bad;
  }
  std::mt19937_64 gen(3);
  std::uniform_real_distribution<double> times(0, 281474976710.0);
  for (int i = 0; i < 20000; ++i) {
    const double t = times(gen);
    ASSERT_EQ(*v7_steps_of_seconds(t) >> 12, *v7_millis_of_seconds(t)) << t;
  }
}

TEST(V7Fraction, TakesTheClocksStep) {
  V7CounterState state;
  FixedRandom random{0};
  ScriptedClock clock{{{1700000000, 123456700}}};
  const UuidBytes u = generate_v7_fraction(state, random, clock);
  EXPECT_EQ(stamp_of_v7(u).millis, 1700000000123u);
  EXPECT_EQ(fraction_of(u), 1870u);  // 456700 ns * 4096 / 10^6 = 1870.6
}

// At the field's last millisecond the fraction steps on to 4095 and then
// aborts as the clock's fault, where the next step would wrap to 1970.
TEST(V7Fraction, StepsPastTheFieldAbort) {
  V7CounterState state;
  FixedRandom random{0};
  ScriptedClock clock{{UnixTime{281474976710u, 655999999u}}};  // fraction 4095
  EXPECT_EQ(fraction_of(generate_v7_fraction(state, random, clock)), 4095u);
  try {
    generate_v7_fraction(state, random, clock);
    ADD_FAILURE() << "a step past the field must abort";
  } catch (const Abort& abort) {
    EXPECT_EQ(abort.source, OsSource::kClock);
    EXPECT_NE(abort.message.find("ran past its end"), std::string::npos) << abort.message;
  }
  clock.readings = {UnixTime{281474976710u, 656000000u}};
  clock.next = 0;
  V7CounterState fresh;
  try {
    generate_v7_fraction(fresh, random, clock);
    ADD_FAILURE() << "a reading past the field must abort";
  } catch (const Abort& abort) {
    EXPECT_NE(abort.message.find("281474976710.656000000 seconds after"), std::string::npos) << abort.message;
  }
}

// A frozen clock, one that steps back, and both modes on one state: the
// UUIDs strictly increase, whatever the random bits (all ones here, so that
// only the time fields can order them).
TEST(V7Fraction, StrictlyIncreasesWhenTheClockStandsOrStepsBack) {
  const UnixTime t0{1700000000, 999999000};  // near the end of a millisecond
  for (int scenario = 0; scenario < 3; ++scenario) {
    SCOPED_TRACE(scenario);
    V7CounterState state;
    FixedRandom random{0xff};
    ScriptedClock clock{{t0}};
    UuidBytes last{};
    for (int i = 0; i < 1000000; ++i) {
      if (scenario == 1 && i % 1000 == 0) {
        clock.readings = {UnixTime{t0.seconds - static_cast<std::uint64_t>(i % 3000 == 0), 500}};
        clock.next = 0;
      }
      const UuidBytes u = scenario == 2 && i % 2 ? generate_v7(state, random, clock)
                                                 : generate_v7_fraction(state, random, clock);
      ASSERT_LT(last, u) << i;
      last = u;
    }
  }
}

// The UUIDs of a run of one step keep its 12 bits and rise; another step
// starts afresh.
TEST(V7FractionAt, RunsOfOneStepRise) {
  TimedRunState state;
  const std::uint64_t step = (std::uint64_t{1700000000123} << 12) | 77;
  FixedRandom high{0xff};
  UuidBytes last{};
  for (int i = 0; i < 1000; ++i) {
    const UuidBytes u = generate_v7_fraction_at(state, step, high);
    ASSERT_EQ(fraction_of(u), 77u);
    ASSERT_EQ(stamp_of_v7(u).millis, 1700000000123u);
    ASSERT_LT(last, u);
    last = u;
  }
  FixedRandom low{0};
  const UuidBytes other = generate_v7_fraction_at(state, step + 1, low);
  EXPECT_EQ(other, layout_v7_fraction(1700000000123, 78, 0));
}

}  // namespace
}  // namespace morvi
