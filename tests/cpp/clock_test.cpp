/*
 * Checks the conversion of raw system clock values into either a time since 1970 or a distance
 * before it, and the abort raised when such a distance reaches code that needs a time. Tables of
 * fixed inputs cover both conversions and the error text, and a stub clock drives the field limit.
 * Only the last test reads the real clock, so it compares readings with one another and with
 * std::time rather than with fixed values.
 */
#include "uuid/clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "uuid/abort.h"

namespace morvi {
namespace {

constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
// The FILETIME value of 1970-01-01, in 100 ns ticks since 1601: 11644473600 s times 10^7, as the
// table's row for filetime 0 confirms.
constexpr std::int64_t E = kFiletimeUnixEpoch;

// A reading as text, so that a mismatch shows both sides readably.
std::string show(const ClockReading& reading) {
  if (const UnixTime* t = std::get_if<UnixTime>(&reading)) {
    return "time " + std::to_string(t->seconds) + " s " + std::to_string(t->nanoseconds) + " ns";
  }
  // Whatever is not a UnixTime is taken to be a ClockError, so the pointer is dereferenced without
  // a test.
  const ClockError& e = *std::get_if<ClockError>(&reading);
  return "before 1970 by " + std::to_string(e.seconds) + " s " + std::to_string(e.nanoseconds) +
         " ns";
}

// Both helpers return the variant, so one table column can hold times and errors alike.
ClockReading Time(std::uint64_t s, std::uint32_t ns) { return UnixTime{s, ns}; }
ClockReading Before(std::uint64_t s, std::uint32_t ns) { return ClockError{s, ns}; }

// One tick is 100 ns, so E + 17000000001234567 splits into 1700000000 s and 1234567 ticks, which
// are 123456700 ns. Before the epoch the distance is split as a magnitude: E - 10000001 gives 1 s
// and 100 ns. For kInt64Min that magnitude is 9339816772854775808 ticks, more than a signed 64-bit
// integer holds but within an unsigned one.
TEST(ClockConversion, FiletimeCountsFrom1601) {
  struct Case {
    std::int64_t filetime;
    ClockReading expected;
  };
  const Case cases[] = {
      {E, Time(0, 0)},
      {E - 1, Before(0, 100)},
      {E + 10000001, Time(1, 100)},
      {E + 17000000001234567, Time(1700000000, 123456700)},
      {E - 10000000, Before(1, 0)},
      {E - 10000001, Before(1, 100)},
      {0, Before(11644473600, 0)},
      // The extremes: the distance E - F does not overflow.
      {kInt64Min, Before(933981677285, 477580800)},
      {kInt64Max, Time(910692730085, 477580700)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(unix_time_from_filetime(c.filetime)), show(c.expected))
        << "filetime " << c.filetime;
  }
}

// In the last row the nanoseconds alone come to -9223372036.854775808 s. Added to -2^63 s, they
// give a distance of 9223372046078147844 s and 854775808 ns, which fits only because the seconds
// of a reading are unsigned.
TEST(ClockConversion, TimespecBeforeAndAfterTheEpoch) {
  struct Case {
    std::int64_t sec;
    std::int64_t nsec;
    ClockReading expected;
  };
  const Case cases[] = {
      {0, 0, Time(0, 0)},
      {1700000000, 123456700, Time(1700000000, 123456700)},
      {-1, 0, Before(1, 0)},
      // -13 s + 0.999999655 s is 12.000000345 s before the epoch.
      {-13, 999999655, Before(12, 345)},
      {-1, 999999999, Before(0, 1)},
      // Nanoseconds outside [0, 10^9) carry into the seconds.
      {0, 1500000000, Time(1, 500000000)},
      {1, -1, Time(0, 999999999)},
      {0, -1, Before(0, 1)},
      // Sums beyond the int64 range stay exact.
      {kInt64Min, 0, Before(9223372036854775808u, 0)},
      {kInt64Min, -1, Before(9223372036854775808u, 1)},
      {kInt64Max, 999999999, Time(9223372036854775807u, 999999999)},
      {kInt64Max, 1000000000, Time(9223372036854775808u, 0)},
      {kInt64Max, kInt64Max, Time(9223372046078147843u, 854775807)},
      {kInt64Min, kInt64Min, Before(9223372046078147844u, 854775808)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(unix_time_from_timespec(c.sec, c.nsec)), show(c.expected))
        << "timespec " << c.sec << " s " << c.nsec << " ns";
  }
}

TEST(ClockFailure, DescriptionGivesTheDistanceWithNineDecimals) {
  struct Case {
    ClockError error;
    const char* distance;
  };
  const Case cases[] = {
      {{12, 345}, "12.000000345"},
      {{0, 100}, "0.000000100"},
      {{1, 0}, "1.000000000"},
      {{18446744073709551615u, 999999999}, "18446744073709551615.999999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.error), std::string("the clock reads ") + c.distance +
                                     " seconds before 1970-01-01T00:00:00Z");
  }
}

TEST(ClockFailure, TimeOrAbortRaisesTheCausalityAbort) {
  try {
    time_or_abort(ClockError{12, 345});
    // Reached only if nothing was thrown; FAIL then ends the test.
    FAIL() << "a reading before 1970 must abort";
  } catch (const Abort& abort) {
    EXPECT_EQ(abort.message,
              "Getting elapsed time since UNIX_EPOCH. If this fails, we've somehow violated "
              "causality: the clock reads 12.000000345 seconds before 1970-01-01T00:00:00Z");
  }
  const UnixTime time = time_or_abort(UnixTime{1700000000, 123456700});
  EXPECT_EQ(time.seconds, 1700000000u);
  EXPECT_EQ(time.nanoseconds, 123456700u);
}

// A field clock read as the generators read it: a time at the field's end
// passes, one past it aborts as the clock's fault, one before 1970 keeps its
// own abort.
TEST(FieldClock, ReadTimeOrAbortAtAndPastTheEnd) {
  // A clock is anything callable that returns a ClockReading, so this stub can stand in for
  // WallClock.
  struct Fixed {
    ClockReading reading;
    ClockReading operator()() const { return reading; }
  };
  // The end is inclusive: 100 s and 999999999 ns is the last time that passes.
  const FieldEnd end{{100, 999999999}, "a field of 100 seconds"};
  Fixed at{UnixTime{100, 999999999}};
  FieldClock<Fixed> at_end{at, end};
  EXPECT_EQ(read_time_or_abort(at_end).nanoseconds, 999999999u);
  for (const ClockReading reading : {ClockReading{UnixTime{101, 0}}, ClockReading{UnixTime{0, 0}},
                                     ClockReading{ClockError{1, 0}}}) {
    Fixed fixed{reading};
    FieldClock<Fixed> clock{fixed, end};
    // Comparing whole seconds is enough here, because the next time after the end is 101 s and 0
    // ns.
    const bool past = std::holds_alternative<UnixTime>(reading) && std::get<UnixTime>(reading).seconds > 100;
    const bool before = std::holds_alternative<ClockError>(reading);
    try {
      read_time_or_abort(clock);
      // Getting here means no abort, which is right only for the reading of 0 s.
      EXPECT_FALSE(past || before) << show(reading);
    } catch (const Abort& abort) {
      EXPECT_EQ(abort.source, OsSource::kClock);
      EXPECT_NE(abort.message.find(past ? "past the end of a field of 100 seconds" : "before 1970"), std::string::npos)
          << abort.message;
    }
  }
}

TEST(WallClock, ReadsTheSystemTime) {
  // The two std::time calls bracket every other reading, so this one comes first and its partner
  // last.
  const std::time_t before = std::time(nullptr);
  const ClockReading direct = read_wall_clock();
  const ClockReading through_object = WallClock{}();
  // The generators' read of the wall clock (no ClockReading built), and of
  // a field clock whose end lies far ahead; the first between two readings
  // of the same clock.
  WallClock wall;
  const UnixTime first = *std::get_if<UnixTime>(&through_object);
  const ClockReading read = read_time_or_abort(wall);
  const UnixTime then = time_or_abort(read_wall_clock());
  const UnixTime now = *std::get_if<UnixTime>(&read);
  // Pairs compare seconds first and nanoseconds only on a tie, so 5 s 999999999 ns sorts before 6
  // s 0 ns. The two order checks rely on the system clock not being set back during the test.
  const auto order = [](const UnixTime& t) { return std::make_pair(t.seconds, t.nanoseconds); };
  EXPECT_LE(order(first), order(now));
  EXPECT_LE(order(now), order(then));
  // 2^40 s is more than 34000 years after 1970, so the field's end cannot cause an abort here.
  FieldClock<WallClock> field{wall, FieldEnd{{std::uint64_t{1} << 40, 0}, "a far field"}};
  const ClockReading read_in_field = read_time_or_abort(field);
  const std::time_t after = std::time(nullptr);
  for (const ClockReading& reading : {direct, through_object, read, read_in_field}) {
    const UnixTime* time = std::get_if<UnixTime>(&reading);
    ASSERT_NE(time, nullptr) << show(reading);
    EXPECT_LT(time->nanoseconds, 1000000000u);
    // std::time may read a coarser clock: allow one second either side.
    EXPECT_GE(static_cast<std::int64_t>(time->seconds), static_cast<std::int64_t>(before) - 1);
    EXPECT_LE(static_cast<std::int64_t>(time->seconds), static_cast<std::int64_t>(after) + 1);
  }
}

}  // namespace
}  // namespace morvi
