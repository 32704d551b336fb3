// The host's version 7 order: the rule that takes a position from the shared
// word (scripted clocks and draws), the layout of a position in a UUID, and
// what a failed source leaves behind.
#include "uuid/host_order.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

// Draws `fill` in every byte, or fails.
struct ByteRandom {
  std::uint8_t fill = 0;
  bool fail = false;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const {
    if (fail) return EntropyError{5};
    for (std::size_t k = 0; k < length; ++k) data[k] = fill;
    return std::nullopt;
  }
};

struct SetClock {
  UnixTime time;
  ClockReading operator()() const { return time; }
};

constexpr std::uint64_t kMs = 1700000000123;
// 1700000000.123 s plus 61 us: step 249 of the millisecond (61000 * 4096 / 1e6).
constexpr UnixTime kTime{1700000000, 123061000};
constexpr std::uint64_t kStep = (kMs << 12) | 249;

TEST(HostOrder, PositionsFollowTheClockAndCountOnWhereItDoesNot) {
  struct Case {
    const char* name;
    bool fraction;
    std::uint64_t word;  // before the UUID
    UnixTime time;
    std::uint8_t fill;   // every drawn byte: the counter's seed is 0x3f3f
    std::uint64_t want;
  };
  const std::uint64_t seed = 0x3f3f;  // fill 0x3f
  const Case cases[] = {
      {"counter, fresh word: the millisecond and the drawn seed", false, 0, kTime, 0x3f, (kMs << 16) | seed},
      {"counter, same millisecond: one past the word", false, (kMs << 16) | 5, kTime, 0x3f, (kMs << 16) | 6},
      {"counter, word ahead of its seed in the same millisecond", false, (kMs << 16) | 0x7000, kTime, 0x3f,
       (kMs << 16) | 0x7001},
      {"counter, clock went back a second", false, ((kMs + 1000) << 16) | 9, kTime, 0x3f,
       ((kMs + 1000) << 16) | 10},
      {"counter, the millisecond's positions used up: into the next", false, (kMs << 16) | 0xffff, kTime, 0x3f,
       (kMs + 1) << 16},
      {"counter, clock moved on: reseeded", false, ((kMs - 1) << 16) | 0xfff0, kTime, 0x3f, (kMs << 16) | seed},
      {"fraction, fresh word: the clock's step, count 0", true, 0, kTime, 0x3f, kStep << 4},
      {"fraction, same step: count on", true, (kStep << 4) | 3, kTime, 0x3f, (kStep << 4) | 4},
      {"fraction, step used up: the next step", true, (kStep << 4) | 15, kTime, 0x3f, (kStep + 1) << 4},
      {"fraction, clock moved on by a step", true, ((kStep - 1) << 4) | 15, kTime, 0x3f, kStep << 4},
      {"fraction after a counter UUID later in the millisecond", true, (kMs << 16) | 0x7f00, kTime, 0x3f,
       (kMs << 16) | 0x7f01},
      {"counter after a fraction UUID of the same millisecond", false, kStep << 4, kTime, 0x3f,
       (kStep << 4) + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostWord word{c.word};
    ByteRandom random{c.fill};
    SetClock clock{c.time};
    HostTake took{};
    const UuidBytes u = generate_v7_host(word, c.fraction, random, clock, &took);
    EXPECT_EQ(took.before, c.word);
    EXPECT_EQ(took.taken, c.want);
    EXPECT_EQ(word.load(), c.want);
    EXPECT_EQ(host_position_of(u), c.want);
    EXPECT_EQ(u[6] >> 4, 7);
    EXPECT_EQ(u[8] >> 6, 2);
  }
}

TEST(HostOrder, APositionBoundsItsUuidsWhateverTheRandomBits) {
  // The largest UUID of a position lies below the smallest of the next, and
  // the position and its random bits come back out of the UUID.
  const std::uint64_t positions[] = {kStep << 4, (kMs << 16) | 0xffff, 1, (std::uint64_t{1} << 63) + 12345};
  for (const std::uint64_t p : positions) {
    SCOPED_TRACE(p);
    std::uint8_t ones[16], zeros[16] = {};
    for (std::uint8_t& b : ones) b = 0xff;
    const UuidBytes high = layout_v7_host(p, ones), next_low = layout_v7_host(p + 1, zeros);
    EXPECT_LT(high, next_low);
    EXPECT_EQ(host_position_of(high), p);
    EXPECT_EQ(host_position_of(next_low), p + 1);
    EXPECT_EQ(stamp_of_v7(high).counter & ((std::uint64_t{1} << kHostCounterRandomBits) - 1),
              (std::uint64_t{1} << kHostCounterRandomBits) - 1);
  }
}

TEST(HostOrder, AFailedSourceOrTheFieldsEndLeavesTheWordAsItWas) {
  struct Case {
    const char* name;
    std::uint64_t word;
    UnixTime time;
    bool random_fails;
    OsSource source;
  };
  const Case cases[] = {
      {"random draw fails", (kMs << 16) | 7, kTime, true, OsSource::kRandom},
      {"the word at the last position", UINT64_MAX, kTime, false, OsSource::kClock},
      {"the clock past the 48-bit millisecond", 0, UnixTime{(std::uint64_t{1} << 48) / 1000 + 1, 0}, false,
       OsSource::kClock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostWord word{c.word};
    ByteRandom random{0x11, c.random_fails};
    SetClock clock{c.time};
    try {
      generate_v7_host(word, false, random, clock);
      ADD_FAILURE() << "no abort";
    } catch (const Abort& abort) {
      EXPECT_EQ(abort.source, c.source) << abort.message;
    }
    EXPECT_EQ(word.load(), c.word);
  }
}

}  // namespace
}  // namespace morvi
