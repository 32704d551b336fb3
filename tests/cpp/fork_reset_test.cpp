// What a forked child's copy of the generator states does once it has
// forgotten the parent's sequences: it draws a new clock-sequence seed and a
// new version-7 counter, never counting on from the parent's values.
#include "uuid/time_based.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

// Serves the given draws in order and records the length of every draw.
struct QueuedRandom {
  std::vector<std::vector<std::uint8_t>> draws;
  std::vector<std::size_t> lengths;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    lengths.push_back(length);
    if (lengths.size() > draws.size()) {
      ADD_FAILURE() << "unexpected draw of " << length << " bytes";
      return EntropyError{99};
    }
    const std::vector<std::uint8_t>& bytes = draws[lengths.size() - 1];
    EXPECT_EQ(bytes.size(), length);
    for (std::size_t k = 0; k < length && k < bytes.size(); ++k) data[k] = bytes[k];
    return std::nullopt;
  }
};

struct FixedClock {
  UnixTime time;
  ClockReading operator()() const { return time; }
};

constexpr UnixTime kTime{1700000000, 123456700};
constexpr std::uint64_t kMillis = 1700000000123;
const std::vector<std::uint8_t> kNode(16, 0x5a);

std::uint16_t clock_sequence_of(const UuidBytes& u) {
  return static_cast<std::uint16_t>(((u[8] & 0x3f) << 8) | u[9]);
}

TEST(ForkReset, ClockSequenceIsSeededAfreshAtTheNextUuid) {
  // A parent whose seed was drawn, and one whose seed draw failed (seeded but
  // counting from 0): either way the child draws its own seed.
  for (bool parent_seeded : {true, false}) {
    SCOPED_TRACE(parent_seeded ? "seeded parent" : "parent whose seed draw failed");
    ClockSequenceState state;
    state.seeded = 1;
    state.counter = parent_seeded ? 0x1234 : 7;
    forget_parent_sequence(state);
    QueuedRandom random{{kNode, {0x03, 0x21}, kNode}};
    FixedClock clock{kTime};
    const UuidBytes first = generate_v1(state, random, clock);
    const UuidBytes second = generate_v6(state, random, clock);
    EXPECT_EQ(random.lengths, (std::vector<std::size_t>{16, 2, 16}));
    EXPECT_EQ(clock_sequence_of(first), 0x0321);
    EXPECT_EQ(clock_sequence_of(second), 0x0322);
  }
}

TEST(ForkReset, V7CounterReseedsAndStaysAheadOfTheParent) {
  const std::vector<std::uint8_t> reseed{0, 0, 0x01, 0x55, 0x44, 0x33, 0x22, 0x11};
  constexpr std::uint64_t kReseeded = 0x015544332211;
  struct Case {
    const char* name;
    std::uint64_t parent_counter, clock_millis, want_millis;
  };
  const Case cases[] = {
      // The same millisecond as the parent's last value: one past it, so the
      // child's values sort after the parent's.
      {"clock still in the parent's millisecond", 500, kMillis, kMillis + 1},
      {"clock went back", 500, kMillis - 3000, kMillis + 1},
      {"clock moved on", 500, kMillis + 40, kMillis + 40},
      {"parent's counter at its maximum", kV7CounterMax, kMillis, kMillis + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V7CounterState state;
    state.last_millis = kMillis;
    state.counter = c.parent_counter;
    forget_parent_sequence(state);
    QueuedRandom random{{reseed}};
    const V7Stamp stamp = advance_v7_counter(state, c.clock_millis, random);
    EXPECT_EQ(random.lengths, (std::vector<std::size_t>{8}));
    EXPECT_EQ(stamp.millis, c.want_millis);
    EXPECT_EQ(stamp.counter, kReseeded);
    // Afterwards the counter counts on from its new seed.
    const V7Stamp next = advance_v7_counter(state, c.clock_millis, random);
    EXPECT_EQ(next.millis, c.want_millis);
    EXPECT_EQ(next.counter, kReseeded + 1);
  }
}

}  // namespace
}  // namespace morvi
