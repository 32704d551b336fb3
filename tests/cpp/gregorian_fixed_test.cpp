// Versions 1 and 6 with the caller's node and clock sequence: the node's
// text, the tick that steps on under a fixed sequence, and what each fixed
// field leaves undrawn and unmoved.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inspect/parse.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"

namespace morvi {
namespace {

// Text that doesn't parse records a failure without ending the test and yields sixteen zero bytes,
// so the caller's comparison still has a value to work with.
UuidBytes value(const std::string& text) {
  const std::optional<UuidBytes> parsed = parse_uuid_text(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return parsed.value_or(UuidBytes{});
}

std::optional<NodeId> node_of(const std::string& text) { return parse_node_text(text.data(), text.size()); }

// Counts its draws; every byte `fill`.
struct CountingRandom {
  // This member must stay first, because `CountingRandom random{0x01}` initialises by position and
  // leaves `draws` at 0.
  std::uint8_t fill = 0x10;
  // Counts calls, not bytes, so a source asked once for several bytes adds one.
  std::size_t draws = 0;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    ++draws;
    std::memset(data, fill, length);
    return std::nullopt;
  }
};

// Serves one reading forever and counts the readings.
struct FrozenClock {
  UnixTime time;
  std::size_t readings = 0;
  ClockReading operator()() {
    ++readings;
    return time;
  }
};

TEST(NodeText, BareOrSixPairsWithOneSeparator) {
  const NodeId want{0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
  for (const char* text : {"0123456789ab", "0123456789AB", "01:23:45:67:89:ab", "01-23-45-67-89-AB"}) {
    EXPECT_EQ(node_of(text), want) << text;
  }
  // Several of these have an accepted length, so a length check alone would not reject them:
  // "+123456789ab" has 12 characters but starts with a sign, and "0:123:45:67:89:ab" has 17
  // characters and five colons, the first one place too early.
  for (const char* text : {"", "0123456789a", "0123456789abc", "0123456789ag", "01:23:45:67:89-ab",
                           "01:23:45:67:89:a", "01:23:45:67:89:abc", "0:123:45:67:89:ab", "01.23.45.67.89.ab",
                           "01::23:45:67:89a", ":01:23:45:67:89a", "01 23 45 67 89 ab", "+123456789ab"}) {
    EXPECT_FALSE(node_of(text).has_value()) << text;
  }
}

TEST(FixedSequenceTicks, StepOnWhenTheClockHasNotPassedTheLast) {
  FixedSequenceTicks state;
  EXPECT_EQ(step_fixed_sequence_tick(state, 100), 100u);
  EXPECT_EQ(step_fixed_sequence_tick(state, 100), 101u);  // the clock stands still
  EXPECT_EQ(step_fixed_sequence_tick(state, 50), 102u);   // the clock went back
  // A reading equal to the last tick counts as not passed: 102 was handed out just before, so the
  // result is 103.
  EXPECT_EQ(step_fixed_sequence_tick(state, 102), 103u);
  EXPECT_EQ(step_fixed_sequence_tick(state, 500), 500u);  // the clock is ahead again
}

TEST(FixedSequenceTicks, DistinctAcrossThreads) {
  FixedSequenceTicks state;
  constexpr int kThreads = 4, kEach = 20000;
  // Sized before the threads start, so the outer vector never reallocates under them; each thread
  // appends only to its own inner vector and needs no lock.
  std::vector<std::vector<std::uint64_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) taken[t].push_back(step_fixed_sequence_tick(state, 1000));
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Each thread passes the same reading, 1000, so 80000 calls must use up 1000 to 80999. With that
  // many results in a range of that size, no repeats also means no gaps.
  std::vector<bool> seen(kThreads * kEach, false);
  for (const auto& ticks : taken) {
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      if (i > 0) {
        EXPECT_GT(ticks[i], ticks[i - 1]);
      }
      // The two range checks are ASSERTs because the tick becomes an index into `seen` below; a
      // value outside the range must end the test first.
      ASSERT_GE(ticks[i], 1000u);
      ASSERT_LT(ticks[i], 1000u + kThreads * kEach);
      EXPECT_FALSE(seen[ticks[i] - 1000]);
      seen[ticks[i] - 1000] = true;
    }
  }
}

TEST(GregorianFixed, AllThreeGivenDrawNothingAndMoveNothing) {
  ClockSequenceState sequence;
  FixedSequenceTicks steps;
  CountingRandom random;
  FrozenClock clock{UnixTime{1700000000, 0}};
  const NodeId node{0x01, 0x23, 0x45, 0x67, 0x89, 0xab};
  GregorianFixed fixed;
  // Version 1 puts the low 32 bits first (04c29687, 833b, then 1ee after the version digit), while
  // version 6 keeps the order from the top (1ee833b0, 4c29, then 687 after the version digit).
  fixed.ticks = 0x1ee833b04c29687;
  fixed.node = &node;
  // Fits the 14 bits of the field; the variant bits turn its high byte 0x12 into 0x92 in both
  // texts.
  fixed.seq = 0x1234;
  EXPECT_EQ(generate_gregorian_fixed(sequence, steps, random, clock, fixed, layout_v1),
            value("04c29687-833b-11ee-9234-0123456789ab"));
  EXPECT_EQ(generate_gregorian_fixed(sequence, steps, random, clock, fixed, layout_v6),
            value("1ee833b0-4c29-6687-9234-0123456789ab"));
  EXPECT_EQ(random.draws, 0u);
  EXPECT_EQ(clock.readings, 0u);
  EXPECT_EQ(sequence.seeded.load(), 0u);
  EXPECT_EQ(steps.last.load(), 0u);
}

TEST(GregorianFixed, AFixedSequenceOnTheClockStepsTheTickAndLeavesTheSequence) {
  ClockSequenceState sequence;
  FixedSequenceTicks steps;
  CountingRandom random;
  FrozenClock clock{UnixTime{0, 0}};
  GregorianFixed fixed;
  fixed.seq = 7;
  // The first UUID gets this tick itself, since the fresh state's last tick, 0, lies below it; the
  // frozen clock then forces +1 and +2.
  const std::uint64_t epoch = gregorian_ticks(UnixTime{0, 0});
  for (std::uint64_t k = 0; k < 3; ++k) {
    const UuidBytes u = generate_gregorian_fixed(sequence, steps, random, clock, fixed, layout_v6);
    EXPECT_EQ(ticks_of_v6(u), epoch + k);
    // Sequence 7 has nothing in its upper six bits, so only the variant bits show here.
    EXPECT_EQ(u[8], 0x80);
    EXPECT_EQ(u[9], 7);
    EXPECT_EQ(u[10], 0x11);  // the random node, multicast bit set
  }
  EXPECT_EQ(random.draws, 3u);  // one node each, no sequence seed
  EXPECT_EQ(sequence.seeded.load(), 0u);
  EXPECT_EQ(sequence.counter.load(), 0u);
}

TEST(GregorianFixed, AFixedNodeDrawsTheSequenceOnly) {
  ClockSequenceState sequence;
  FixedSequenceTicks steps;
  CountingRandom random{0x01};
  FrozenClock clock{UnixTime{0, 0}};
  // The lowest bit of 0xfe is the multicast bit, so forcing it on, as for a random node, would
  // show as 0xff.
  const NodeId node{0xfe, 0, 0, 0, 0, 0};
  GregorianFixed fixed;
  fixed.node = &node;
  const UuidBytes a = generate_gregorian_fixed(sequence, steps, random, clock, fixed, layout_v1);
  const UuidBytes b = generate_gregorian_fixed(sequence, steps, random, clock, fixed, layout_v1);
  EXPECT_EQ(random.draws, 1u);  // the seed, once
  EXPECT_EQ(a[10], 0xfe);       // the node as given, multicast bit clear
  // The mask 0x3f drops the variant bits. The sum is not reduced to 14 bits, so the check holds
  // only if the first sequence is below 0x3fff; the constant fill keeps the seed the same on each
  // run.
  EXPECT_EQ(((a[8] & 0x3f) << 8 | a[9]) + 1, (b[8] & 0x3f) << 8 | b[9]);
  EXPECT_EQ(ticks_of_v1(a), ticks_of_v1(b));  // the sequence, not the tick, tells them apart
  // With a drawn sequence the tick state stays untouched, the reverse of the test above, where the
  // sequence state did.
  EXPECT_EQ(steps.last.load(), 0u);
}

}  // namespace
}  // namespace morvi
