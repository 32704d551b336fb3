#include "uuid/time_based.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "uuid/abort.h"
#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/entropy_run.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

// ---- fixtures ----------------------------------------------------------------

// A random source that serves a fixed script of draws in order. Each step
// names the length it expects and gives fixed bytes, OS bytes, or a refusal.
// A draw past the end of the script, or of an unexpected length, fails the test.
class ScriptedRandom {
 public:
  // The refusal is looked at first, then whether the bytes are empty. A step with no bytes and
  // code 0 therefore means OS bytes, and Give needs at least one byte to mean what it says.
  struct Step {
    std::size_t length;
    std::vector<std::uint8_t> bytes;  // empty: OS bytes, unless refused
    std::uint32_t refuse_code;        // non-zero: refuse with this code
  };
  // The length is taken before the move, since a moved-from vector's size can't be relied on.
  static Step Give(std::vector<std::uint8_t> bytes) {
    const std::size_t length = bytes.size();
    return Step{length, std::move(bytes), 0};
  }
  static Step FromOs(std::size_t length) { return Step{length, {}, 0}; }
  static Step Refuse(std::size_t length, std::uint32_t code) { return Step{length, {}, code}; }

  explicit ScriptedRandom(std::vector<Step> steps) : steps_(std::move(steps)) {}

  // Notes the length before anything else, so refused and unexpected draws appear in the log too.
  // A refused step is used up like any other, which lets a script refuse one call and serve the
  // next.
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    lengths.push_back(length);
    if (next_ == steps_.size()) {
      ADD_FAILURE() << "unexpected draw of " << length << " bytes";
      // Returning an error makes the caller stop instead of going on with bytes that were not
      // filled in.
      return EntropyError{99};
    }
    const Step& step = steps_[next_++];
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void. The
    // index has already moved on, so the message counts draws from 1.
    EXPECT_EQ(length, step.length) << "draw " << next_;
    if (step.refuse_code != 0) return EntropyError{step.refuse_code};
    if (step.bytes.empty()) return fill_random(data, length);
    // The smaller of the two lengths keeps the copy inside both buffers when a draw has an
    // unexpected length.
    std::copy_n(step.bytes.begin(), std::min(length, step.bytes.size()), data);
    return std::nullopt;
  }

  // The counterpart of the check for unexpected draws: that one catches a draw too many, this one
  // a draw that was not made.
  bool used_up() const { return next_ == steps_.size(); }

  std::vector<std::size_t> lengths;  // every draw asked for, in order

 private:
  std::vector<Step> steps_;
  std::size_t next_ = 0;
};
using R = ScriptedRandom;

// The reading can hold a time or a ClockError, so the same type plays a working clock and one set
// before 1970. The call count lets a test show that a failed draw came before the clock was read.
struct FixedClock {
  ClockReading reading;
  int calls = 0;
  ClockReading operator()() {
    ++calls;
    return reading;
  }
};

// 2023-11-14T22:13:20.1234567Z.
constexpr UnixTime kExampleTime{1700000000, 123456700};
// Hundreds of nanoseconds since 1582: 1700000000 * 10^7 + 1234567, plus 0x01B21DD213814000 for the
// time up to 1970.
constexpr std::uint64_t kExampleTicks = 0x01EE833B04C29687;
// 1700000000 * 1000 + 123; the remaining 456700 ns are dropped.
constexpr std::uint64_t kExampleMillis = 1700000000123;
constexpr NodeId kExampleNode{0x01, 0x23, 0x45, 0x67, 0x89, 0xab};

// A 16-byte draw whose version-4 UUID starts 00 23 45 67 89 ab (the v4 layout
// keeps the draw in order), so that the multicast bit turns it into the
// example node.
const std::vector<std::uint8_t> kExampleNodeDraw{0x00, 0x23, 0x45, 0x67, 0x89, 0xab,
                                                 0xee, 0xee, 0xee, 0xee, 0xee, 0xee,
                                                 0xee, 0xee, 0xee, 0xee};

std::string text(const UuidBytes& value) {
  std::string out(kCanonicalLength, '?');
  format_canonical(value, &out[0]);
  return out;
}

// The message of the Abort that `f` raises; fails the test if none is raised.
template <class F>
std::string abort_message(F&& f) {
  // An exception of another type is not caught here and fails the test by itself. After a missing
  // abort the empty result makes the caller's comparison fail as well.
  try {
    f();
  } catch (const Abort& abort) {
    return abort.message;
  }
  ADD_FAILURE() << "expected an abort";
  return {};
}

std::string entropy_abort(std::uint32_t code) {
  return "could not retrieve random bytes for uuid: OS Error: " + std::to_string(code);
}

// The text for ClockError{12, 345}: the nanoseconds are padded to nine digits, so 345 becomes
// .000000345.
const std::string kCausalityAbort =
    "Getting elapsed time since UNIX_EPOCH. If this fails, we've somehow violated causality: "
    "the clock reads 12.000000345 seconds before 1970-01-01T00:00:00Z";

// The top two bits of byte 8 are the variant and are masked off: 0x92 0x34 gives 0x1234.
std::uint16_t clock_sequence_of(const UuidBytes& u) {
  return static_cast<std::uint16_t>(((u[8] & 0x3f) << 8) | u[9]);
}

// The (ms, counter) pair of a version-7 UUID, read back from its bytes.
std::pair<std::uint64_t, std::uint64_t> stamp_of(const UuidBytes& u) {
  // A pair compares by millisecond first and by counter second, which is the order the UUIDs
  // themselves must follow.
  const V7Stamp stamp = stamp_of_v7(u);
  return {stamp.millis, stamp.counter};
}

using GregorianGenerator = UuidBytes (*)(ClockSequenceState&, ScriptedRandom&, FixedClock&);
// Both generators are instantiated for the scripted source and the fixed clock, so one pointer
// type fits them and the failure tests can run the same steps on each.
struct NamedGenerator {
  const char* name;
  GregorianGenerator generate;
};
const NamedGenerator kGregorianGenerators[] = {
    {"v1", &generate_v1<ScriptedRandom, FixedClock>},
    {"v6", &generate_v6<ScriptedRandom, FixedClock>},
};

// ---- versions 1 and 6 --------------------------------------------------------

TEST(GregorianTicks, CountsHundredsOfNanosecondsSince1582) {
  struct Case {
    UnixTime time;
    std::uint64_t ticks;
  };
  // The offset of 1970 is 122192928000000000 ticks. In the last row the seconds act as -1, so the
  // result is 10000000 ticks below it.
  const Case cases[] = {
      {{0, 0}, 0x01B21DD213814000},
      {{0, 199}, 0x01B21DD213814001},  // the remainder below 100 ns is dropped
      {{0, 99}, 0x01B21DD213814000},
      {kExampleTime, kExampleTicks},
      // Wraps modulo 2^64: (2^64 - 1) * 10^7 is -10^7.
      {{18446744073709551615u, 0}, 122192927990000000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gregorian_ticks(c.time), c.ticks) << c.time.seconds << " s " << c.time.nanoseconds;
  }
}

TEST(GregorianLayout, WorkedExamples) {
  // Both layouts cut up the low 60 bits of 0x01EE833B04C29687. Version 1 puts the low 32 bits
  // first (04c29687), then 833b, then 1ee behind the version digit. Version 6 puts the high bits
  // first: 1ee833b0, 4c29, then 687 behind the version digit. The sequence 0x1234 with the variant
  // bits 10 on top reads 9234.
  EXPECT_EQ(text(layout_v1(kExampleTicks, 0x1234, kExampleNode)),
            "04c29687-833b-11ee-9234-0123456789ab");
  EXPECT_EQ(text(layout_v6(kExampleTicks, 0x1234, kExampleNode)),
            "1ee833b0-4c29-6687-9234-0123456789ab");
  // Tick bits 60..63 and sequence bits 14..15 must not reach the version and
  // variant fields.
  const std::uint64_t high_ticks = kExampleTicks | 0xF000000000000000;
  // 0xD234 differs from 0x1234 in the top two bits alone, so the masked results must be equal.
  EXPECT_EQ(layout_v1(high_ticks, 0xD234, kExampleNode),
            layout_v1(kExampleTicks, 0x1234, kExampleNode));
  EXPECT_EQ(layout_v6(high_ticks, 0xD234, kExampleNode),
            layout_v6(kExampleTicks, 0x1234, kExampleNode));
}

TEST(GregorianGenerate, WorkedExamplesThroughTheGenerators) {
  const struct {
    const char* name;
    GregorianGenerator generate;
    const char* expected;
  } cases[] = {
      {"v1", &generate_v1<ScriptedRandom, FixedClock>, "04c29687-833b-11ee-9234-0123456789ab"},
      {"v6", &generate_v6<ScriptedRandom, FixedClock>, "1ee833b0-4c29-6687-9234-0123456789ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClockSequenceState state;
    // Seed 0xD234, drawn high byte first; its low 14 bits are 0x1234.
    ScriptedRandom random({R::Give(kExampleNodeDraw), R::Give({0xd2, 0x34})});
    FixedClock clock{kExampleTime};
    EXPECT_EQ(text(c.generate(state, random, clock)), c.expected);
    EXPECT_EQ(random.lengths, (std::vector<std::size_t>{16, 2}));
    EXPECT_EQ(state.seeded.load(), 1);
    EXPECT_EQ(state.counter.load(), 0xD235);
  }
}

TEST(GregorianGenerate, VersionsShareOneClockSequenceAndDrawFreshNodes) {
  ClockSequenceState state;
  // Seed 0xFFFE: the five values cross both the 14-bit and the 16-bit wrap.
  ScriptedRandom random({R::FromOs(16), R::Give({0xff, 0xfe}), R::FromOs(16), R::FromOs(16),
                         R::FromOs(16), R::FromOs(16)});
  FixedClock clock{kExampleTime};
  std::vector<UuidBytes> made;
  for (int i = 0; i < 3; ++i) made.push_back(generate_v1(state, random, clock));
  for (int i = 0; i < 2; ++i) made.push_back(generate_v6(state, random, clock));

  const std::uint16_t expected_seq[] = {0x3FFE, 0x3FFF, 0x0000, 0x0001, 0x0002};
  std::set<NodeId> nodes;
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(text(made[i]));
    const UuidBytes& u = made[i];
    EXPECT_EQ(u[6] >> 4, i < 3 ? 1 : 6);
    EXPECT_EQ(u[8] & 0xc0, 0x80);
    EXPECT_EQ(clock_sequence_of(u), expected_seq[i]);
    EXPECT_EQ(u[10] & 0x01, 0x01);
    nodes.insert(NodeId{u[10], u[11], u[12], u[13], u[14], u[15]});
  }
  EXPECT_EQ(nodes.size(), made.size());
  EXPECT_EQ(state.counter.load(), 0x0003);
  EXPECT_TRUE(random.used_up());
}

TEST(GregorianGenerate, RandomNodesCarryTheMulticastBitAndDiffer) {
  OsRandom random;
  std::set<NodeId> nodes;
  for (int i = 0; i < 1000; ++i) {
    const NodeId node = random_node_id(random);
    ASSERT_EQ(node[0] & 0x01, 0x01);
    nodes.insert(node);
  }
  // With the multicast bit fixed, 47 bits are random, so the chance of a repeat among 1000 nodes
  // is about 4 in a billion.
  EXPECT_EQ(nodes.size(), 1000u);
}

TEST(GregorianFailure, FailedNodeDrawLeavesTheStateUntouched) {
  for (const NamedGenerator& g : kGregorianGenerators) {
    SCOPED_TRACE(g.name);
    ClockSequenceState state;
    ScriptedRandom random({R::Refuse(16, 5)});
    FixedClock clock{kExampleTime};
    EXPECT_EQ(abort_message([&] { g.generate(state, random, clock); }), entropy_abort(5));
    // The node draw comes first, ahead of both seeding and the clock, so its failure finds the
    // state as it was.
    EXPECT_EQ(state.seeded.load(), 0);
    EXPECT_EQ(state.counter.load(), 0);
    EXPECT_EQ(clock.calls, 0);
  }
}

TEST(GregorianFailure, FailedSeedDrawIsNeverRetried) {
  for (const NamedGenerator& g : kGregorianGenerators) {
    SCOPED_TRACE(g.name);
    ClockSequenceState state;
    ScriptedRandom random({R::FromOs(16), R::Refuse(2, 7), R::FromOs(16)});
    FixedClock clock{kExampleTime};
    EXPECT_EQ(abort_message([&] { g.generate(state, random, clock); }), entropy_abort(7));
    // The state counts as seeded although the draw failed, and the counter keeps its initial 0.
    // Later calls therefore go on from 0 without another 2-byte draw.
    EXPECT_EQ(state.seeded.load(), 1);
    EXPECT_EQ(state.counter.load(), 0);
    EXPECT_EQ(clock.calls, 0);

    // The next UUID draws only its node and counts on from 0.
    EXPECT_EQ(clock_sequence_of(g.generate(state, random, clock)), 0);
    EXPECT_EQ(random.lengths, (std::vector<std::size_t>{16, 2, 16}));
    EXPECT_EQ(state.counter.load(), 1);
  }
}

TEST(GregorianFailure, ClockBefore1970AbortsAndKeepsTheSeed) {
  for (const NamedGenerator& g : kGregorianGenerators) {
    SCOPED_TRACE(g.name);
    ClockSequenceState state;
    ScriptedRandom random({R::FromOs(16), R::Give({0x12, 0x34})});
    FixedClock clock{ClockError{12, 345}};
    EXPECT_EQ(abort_message([&] { g.generate(state, random, clock); }), kCausalityAbort);
    EXPECT_EQ(state.seeded.load(), 1);
    EXPECT_EQ(state.counter.load(), 0x1234);  // seeded, not advanced
    EXPECT_TRUE(random.used_up());
  }
}

TEST(GregorianConcurrency, OneCallerSeeds) {
  ClockSequenceState state;
  std::atomic<int> draws{0};
  auto random = [&draws](std::uint8_t* data, std::size_t length) -> std::optional<EntropyError> {
    draws.fetch_add(1);
    if (length == 2) {
      data[0] = 0x12;
      data[1] = 0x34;
    }
    return std::nullopt;
  };
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      while (!go.load()) std::this_thread::yield();
      seed_clock_sequence(state, random);
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(draws.load(), 1);
  EXPECT_EQ(state.seeded.load(), 1);
  EXPECT_EQ(state.counter.load(), 0x1234);
}

TEST(GregorianConcurrency, ConcurrentCallersGetDistinctSequenceValues) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;  // 16,000 in all: below the 14-bit wrap
  // Starting 256 below 2^16 makes the 16-bit counter wrap early in the run, while threads compete
  // for it.
  constexpr std::uint16_t kSeed = 0xFF00;
  ClockSequenceState state;
  state.seeded.store(1);
  state.counter.store(kSeed);

  std::atomic<bool> go{false};
  // Each thread appends to its own vector, so collecting the results needs no lock that could put
  // the calls in order.
  std::vector<std::vector<std::uint16_t>> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) got[t].push_back(next_clock_sequence(state));
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();

  std::vector<std::uint16_t> all;
  for (const auto& values : got) all.insert(all.end(), values.begin(), values.end());
  std::sort(all.begin(), all.end());
  std::vector<std::uint16_t> expected;
  for (int k = 0; k < kThreads * kPerThread; ++k) {
    // 2^16 is a multiple of 2^14, so the counter's wrap leaves no gap or repeat in the low 14
    // bits. The values do run from 0x3FFF back to 0, hence the sort before comparing.
    expected.push_back(static_cast<std::uint16_t>((kSeed + k) & 0x3fff));
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
  // 0xFF00 + 16000 is 81280, which wraps to 15744 (0x3D80). A lost increment would leave it lower.
  EXPECT_EQ(state.counter.load(), static_cast<std::uint16_t>(kSeed + kThreads * kPerThread));
}

// ---- version 7 ---------------------------------------------------------------

TEST(UnixMillis, MultipliesModuloAndAddsSaturating) {
  struct Case {
    UnixTime time;
    std::uint64_t millis;
  };
  // The last two rows need no clamping: 615 ms lands exactly on 2^64 - 1 and 614 ms one below it.
  // They show that saturation starts no earlier than it must.
  const Case cases[] = {
      {kExampleTime, kExampleMillis},
      {{0, 999999}, 0},
      {{0, 999999999}, 999},
      // seconds * 1000 wraps: 18446744073709552000 mod 2^64 is 384.
      {{18446744073709552u, 5000000}, 389},
      // 18446744073709551000 + 999 would pass 2^64 - 1: saturates.
      {{18446744073709551u, 999999999}, 18446744073709551615u},
      {{18446744073709551u, 615999999}, 18446744073709551615u},
      {{18446744073709551u, 614999999}, 18446744073709551614u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unix_millis(c.time), c.millis) << c.time.seconds << " s " << c.time.nanoseconds;
  }
}

TEST(V7Layout, WorkedExample) {
  const std::uint8_t d[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                              0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f};
  EXPECT_EQ(text(layout_v7(kExampleMillis, 0x15555555555, d)),
            "018bcfe5-687b-7555-9555-55550c0d0e0f");
  // Only ms[47..0] and counter[41..0] enter the value.
  EXPECT_EQ(layout_v7(kExampleMillis | 0xFFFF000000000000, 0x15555555555 | (~0ull << 42), d),
            layout_v7(kExampleMillis, 0x15555555555, d));
}

TEST(V7Generate, WorkedExampleThroughTheGenerator) {
  V7CounterState state;
  state.last_millis = kExampleMillis;
  state.counter = 0x15555555554;
  ScriptedRandom random({R::Give({0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                  0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f})});
  FixedClock clock{kExampleTime};
  EXPECT_EQ(text(generate_v7(state, random, clock)), "018bcfe5-687b-7555-9555-55550c0d0e0f");
  EXPECT_EQ(state.last_millis, kExampleMillis);
  EXPECT_EQ(state.counter, 0x15555555555u);
  EXPECT_EQ(random.lengths, (std::vector<std::size_t>{16}));
}

TEST(V7Counter, AdvancesByClockAndOverflow) {
  constexpr std::uint64_t m = kExampleMillis;
  // Read big-endian: 0x8877675544332211. The low 41 bits keep bit 40 (from
  // 0x67) and drop bit 41.
  const std::vector<std::uint8_t> reseed{0x88, 0x77, 0x67, 0x55, 0x44, 0x33, 0x22, 0x11};
  constexpr std::uint64_t kReseeded = 0x15544332211;
  struct Case {
    const char* name;
    std::uint64_t last_millis, counter, clock_millis;
    bool reseeds;
    std::uint64_t want_millis, want_counter;
  };
  const Case cases[] = {
      {"first of the process", 0, 0, m, true, m, kReseeded},
      {"clock moved forward", m - 1, 123, m, true, m, kReseeded},
      {"same millisecond", m, 123, m, false, m, 124},
      {"clock went back", m, 123, m - 5000, false, m, 124},
      {"counter reaches its maximum", m, kV7CounterMax - 1, m, false, m, kV7CounterMax},
      {"counter overflows", m, kV7CounterMax, m, true, m + 1, kReseeded},
      {"counter overflows, clock went back", m, kV7CounterMax, m - 5000, true, m + 1, kReseeded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    V7CounterState state;
    state.last_millis = c.last_millis;
    state.counter = c.counter;
    ScriptedRandom random(c.reseeds ? std::vector<R::Step>{R::Give(reseed)}
                                    : std::vector<R::Step>{});
    const V7Stamp stamp = advance_v7_counter(state, c.clock_millis, random);
    EXPECT_EQ(stamp.millis, c.want_millis);
    EXPECT_EQ(stamp.counter, c.want_counter);
    EXPECT_EQ(state.last_millis, c.want_millis);
    EXPECT_EQ(state.counter, c.want_counter);
    EXPECT_TRUE(random.used_up());
  }
}

TEST(V7Failure, FailedReseedLeavesTheMillisecondMovedAndTheMutexFree) {
  constexpr std::uint64_t m = kExampleMillis;
  V7CounterState state;
  state.last_millis = m - 1;
  state.counter = 7;
  ScriptedRandom random({R::Refuse(8, 3), R::FromOs(16)});
  FixedClock clock{kExampleTime};
  EXPECT_EQ(abort_message([&] { generate_v7(state, random, clock); }), entropy_abort(3));
  // The millisecond is stored before the reseed is drawn, so after the refusal it is new while the
  // counter is still 7. The next call sees the same millisecond, adds one and needs just its
  // 16-byte draw.
  EXPECT_EQ(state.last_millis, m);
  EXPECT_EQ(state.counter, 7u);
  ASSERT_TRUE(state.mutex.try_lock()) << "the abort left the mutex held";
  // Must be released here, as the next generate_v7 call takes the same mutex.
  state.mutex.unlock();

  // The next call takes the lock and counts on.
  EXPECT_EQ(stamp_of(generate_v7(state, random, clock)), std::make_pair(m, std::uint64_t{8}));
  EXPECT_TRUE(random.used_up());
}

TEST(V7Failure, FailedFinalDrawSpendsTheCounterValue) {
  constexpr std::uint64_t m = kExampleMillis;
  V7CounterState state;
  state.last_millis = m;
  state.counter = 7;
  ScriptedRandom random({R::Refuse(16, 4), R::FromOs(16)});
  FixedClock clock{kExampleTime};
  EXPECT_EQ(abort_message([&] { generate_v7(state, random, clock); }), entropy_abort(4));
  EXPECT_EQ(state.last_millis, m);
  // The counter is advanced before the final bytes are drawn. A failure there skips the value 8,
  // which leaves a gap but cannot hand out the same stamp twice.
  EXPECT_EQ(state.counter, 8u);
  EXPECT_EQ(stamp_of(generate_v7(state, random, clock)), std::make_pair(m, std::uint64_t{9}));
}

TEST(V7Failure, ClockBefore1970AbortsBeforeTouchingTheState) {
  V7CounterState state;
  state.last_millis = kExampleMillis;
  state.counter = 7;
  ScriptedRandom random({});
  FixedClock clock{ClockError{12, 345}};
  // The clock is read before the state is changed and before any draw, so this abort leaves no
  // trace.
  EXPECT_EQ(abort_message([&] { generate_v7(state, random, clock); }), kCausalityAbort);
  EXPECT_EQ(state.last_millis, kExampleMillis);
  EXPECT_EQ(state.counter, 7u);
  EXPECT_TRUE(random.lengths.empty());
  ASSERT_TRUE(state.mutex.try_lock());
  state.mutex.unlock();
}

// A FieldClock passes the field's last reading, which gives the field's last
// value, and aborts as the clock's fault one nanosecond later, before the
// state moves, where the field would wrap to a time near its start.
TEST(FieldClock, LastReadingFitsAndTheNextAborts) {
  const auto past = [](const FieldEnd& end) {
    UnixTime t = end.last;
    if (++t.nanoseconds == 1000000000u) t = UnixTime{t.seconds + 1, 0};
    return t;
  };
  for (const int version : {1, 6}) {
    SCOPED_TRACE(version);
    ClockSequenceState state;
    ScriptedRandom random({R::FromOs(16), R::FromOs(2), R::FromOs(16)});
    FixedClock wall{kGregorianFieldEnd.last};
    FieldClock<FixedClock> clock{wall, kGregorianFieldEnd};
    const auto make = [&] {
      return version == 1 ? generate_v1(state, random, clock) : generate_v6(state, random, clock);
    };
    const UuidBytes last = make();
    EXPECT_EQ(version == 1 ? ticks_of_v1(last) : ticks_of_v6(last), (std::uint64_t{1} << 60) - 1);
    const std::uint16_t counter = state.counter.load();
    wall.reading = past(kGregorianFieldEnd);
    try {
      make();
      ADD_FAILURE() << "a reading past the field must abort";
    } catch (const Abort& abort) {
      EXPECT_EQ(abort.source, OsSource::kClock);
      EXPECT_EQ(abort.message,
                "the clock reads 103072857660.684697600 seconds after 1970-01-01T00:00:00Z, past the end of "
                "the 60-bit time field of versions 1 and 6 (5236-03-31T21:21:00.6846975Z)");
    }
    EXPECT_EQ(state.counter.load(), counter);
  }
  V7CounterState state;
  ScriptedRandom random({R::FromOs(8), R::FromOs(16)});
  FixedClock clock{kV7FieldEnd.last};
  EXPECT_EQ(stamp_of_v7(generate_v7_in_field(state, random, clock)).millis, kV7MillisMax);
  clock.reading = past(kV7FieldEnd);
  try {
    generate_v7_in_field(state, random, clock);
    ADD_FAILURE() << "a reading past the field must abort";
  } catch (const Abort& abort) {
    EXPECT_EQ(abort.source, OsSource::kClock);
    EXPECT_EQ(abort.message,
              "the clock reads 281474976710.656000000 seconds after 1970-01-01T00:00:00Z, past the end of "
              "the 48-bit millisecond field of version 7 (10889-08-02T05:31:50.655Z)");
  }
  EXPECT_EQ(state.last_millis, kV7MillisMax);
  // A reading before 1970 keeps its own abort.
  clock.reading = ClockError{12, 345};
  EXPECT_EQ(abort_message([&] { generate_v7_in_field(state, random, clock); }), kCausalityAbort);
  // A counter that overflows in the last millisecond would push the key to
  // millisecond 2^48, which the field holds as 0.
  clock.reading = kV7FieldEnd.last;
  state.counter = kV7CounterMax;
  ScriptedRandom reseed({R::FromOs(8)});
  EXPECT_EQ(abort_message([&] { generate_v7_in_field(state, reseed, clock); }),
            "the keys made at the last time of the 48-bit millisecond field of version 7 "
            "(10889-08-02T05:31:50.655Z) ran past its end");
}

TEST(V7Generate, BatchIsStrictlyIncreasingOnTheRealClock) {
  V7CounterState state;
  OsRandom random;
  WallClock clock;
  // Readings before and after the batch bracket the clock value that the first UUID was made from.
  const UnixTime before = time_or_abort(read_wall_clock());
  std::vector<UuidBytes> made;
  made.reserve(100000);
  for (int i = 0; i < 100000; ++i) made.push_back(generate_v7(state, random, clock));
  const UnixTime after = time_or_abort(read_wall_clock());

  // The first UUID carries the clock's millisecond and a freshly seeded counter.
  const auto first = stamp_of(made.front());
  EXPECT_GE(first.first, unix_millis(before));
  EXPECT_LE(first.first, unix_millis(after));
  // A fresh seed has 41 bits in a 42-bit counter, so at least 2^41 values remain before an
  // overflow.
  EXPECT_LT(first.second, std::uint64_t{1} << 41);
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(made[i][6] >> 4, 7) << text(made[i]);
    ASSERT_EQ(made[i][8] & 0xc0, 0x80) << text(made[i]);
    if (i > 0) {
      // Comparing whole UUIDs works because the millisecond and the counter stand before the
      // random tail. The tail would decide only between equal stamps.
      ASSERT_LT(made[i - 1], made[i]) << i << ": " << text(made[i - 1]) << " " << text(made[i]);
    }
  }
}

// ---- the chunk loops ----------------------------------------------------------

// Bytes counting up from `next`, so that every draw differs and two sources
// started alike give the same draws.
struct CountingRandom {
  std::uint8_t next = 1;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    for (std::size_t k = 0; k < length; ++k) data[k] = next++;
    return std::nullopt;
  }
};

// Readings in turn from a list (the last one repeats), any of them an error.
struct ListClock {
  std::vector<ClockReading> readings;
  std::size_t calls = 0;
  ClockReading operator()() { return readings[std::min(calls++, readings.size() - 1)]; }
};

// Readings that stand still, step by a tick or a millisecond, and jump: the
// clock sequence counts on and wraps, the version-7 counter counts on
// and reseeds.
ListClock stepping_clock() {
  ListClock clock;
  const std::uint32_t steps[] = {0, 0, 100, 100, 1000000, 1000000, 1000000, 3000000, 3000100, 0};
  for (const std::uint32_t ns : steps) clock.readings.push_back(UnixTime{1700000000, 123000000 + ns});
  return clock;
}

// A batch gives what as many single calls give, and leaves the state where
// they leave it: versions 1 and 6 from a seeded and from a fresh state
// (whose seed the first node's draw precedes), across a wrap of the 16-bit
// counter; version 7 across reseeds and runs within a millisecond.
TEST(ChunkLoops, BatchEqualsSingleCalls) {
  using Layout = UuidBytes (*)(std::uint64_t, std::uint16_t, const NodeId&);
  const Layout layouts[] = {layout_v1, layout_v6};
  for (const std::uint16_t start : {std::uint16_t{0}, std::uint16_t{0xfffb}}) {
    for (int v = 0; v < 2; ++v) {
      SCOPED_TRACE(testing::Message() << "v" << (v == 0 ? 1 : 6) << " from " << start);
      ClockSequenceState one, batch;
      if (start != 0) {
        one.seeded = 1;
        one.counter = start;
        batch.seeded = 1;
        batch.counter = start;
      }
      CountingRandom random_one, random_batch;
      ListClock clock_one = stepping_clock(), clock_batch = stepping_clock();
      std::vector<UuidBytes> singles;
      for (int k = 0; k < 10; ++k) {
        singles.push_back(v == 0 ? generate_v1(one, random_one, clock_one) : generate_v6(one, random_one, clock_one));
      }
      std::vector<UuidBytes> out(10);
      generate_gregorian_each(batch, random_batch, clock_batch, layouts[v], out.data(), out.size());
      EXPECT_EQ(out, singles);
      EXPECT_EQ(batch.counter.load(), one.counter.load());
      EXPECT_EQ(clock_batch.calls, 10u);
    }
  }
  V7CounterState one, batch;
  CountingRandom random_one, random_batch;
  ListClock clock_one = stepping_clock(), clock_batch = stepping_clock();
  std::vector<UuidBytes> singles;
  for (int k = 0; k < 10; ++k) singles.push_back(generate_v7_in_field(one, random_one, clock_one));
  std::vector<UuidBytes> out(10);
  generate_v7_in_field_each(batch, random_batch, clock_batch, out.data(), out.size());
  EXPECT_EQ(out, singles);
  EXPECT_EQ(batch.last_millis, one.last_millis);
  EXPECT_EQ(batch.counter, one.counter);
}

// A clock that fails within a batch ends it leaving the states as they were
// before it: the clock sequence unadvanced (its seed kept), the version-7
// pair untouched and its mutex free, nothing drawn for it.
TEST(ChunkLoops, FailedReadingLeavesTheStateAsBeforeTheBatch) {
  ListClock clock = stepping_clock();
  clock.readings[3] = ClockError{12, 345};
  ClockSequenceState sequence;
  CountingRandom random;
  std::vector<UuidBytes> out(6);
  EXPECT_EQ(abort_message([&] { generate_gregorian_each(sequence, random, clock, layout_v1, out.data(), 6); }),
            kCausalityAbort);
  EXPECT_EQ(sequence.seeded.load(), 1);
  EXPECT_EQ(sequence.counter.load(), 0x1112);  // the seed: the two bytes after the first node's 16
  V7CounterState state;
  state.last_millis = kExampleMillis;
  state.counter = 7;
  clock.calls = 0;
  random.next = 1;
  EXPECT_EQ(abort_message([&] { generate_v7_in_field_each(state, random, clock, out.data(), 6); }),
            kCausalityAbort);
  EXPECT_EQ(state.last_millis, kExampleMillis);
  EXPECT_EQ(state.counter, 7u);
  EXPECT_EQ(random.next, 1);
  ASSERT_TRUE(state.mutex.try_lock());
  state.mutex.unlock();
}

TEST(V7Concurrency, ThreadsGetDistinctIncreasingStamps) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 20000;
  V7CounterState state;
  std::atomic<bool> go{false};
  std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> stamps(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Source and clock belong to the thread; the counter state is the one generator object they
      // share, and its mutex must do the ordering.
      OsRandom random;
      WallClock clock;
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) {
        stamps[t].push_back(stamp_of(generate_v7(state, random, clock)));
      }
    });
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();

  std::vector<std::pair<std::uint64_t, std::uint64_t>> all;
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 1; i < stamps[t].size(); ++i) {
      // A thread's own calls follow one another, so its stamps must rise strictly, whatever the
      // other threads take in between.
      ASSERT_LT(stamps[t][i - 1], stamps[t][i]) << "thread " << t << " at " << i;
    }
    all.insert(all.end(), stamps[t].begin(), stamps[t].end());
  }
  std::sort(all.begin(), all.end());
  // Sorting brings equal stamps side by side, so this finds a repeat between threads as well.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "a pair was handed out twice";
}

// ---- conversion between versions 1 and 6 ------------------------------------

TEST(GregorianConversion, WorkedExampleAndInverseLayouts) {
  // Both values are built from the same ticks, sequence and node, so each is the other's expected
  // conversion.
  const UuidBytes v1 = layout_v1(kExampleTicks, 0x1234, kExampleNode);
  const UuidBytes v6 = layout_v6(kExampleTicks, 0x1234, kExampleNode);
  EXPECT_EQ(text(v1_to_v6(v1)), "1ee833b0-4c29-6687-9234-0123456789ab");
  EXPECT_EQ(text(v6_to_v1(v6)), "04c29687-833b-11ee-9234-0123456789ab");
  EXPECT_EQ(ticks_of_v1(v1), kExampleTicks);
  EXPECT_EQ(ticks_of_v6(v6), kExampleTicks);
}

// Any bytes carrying version 1 (or 6) come back unchanged from the round
// trip, and bytes 8 to 15 (variant, clock sequence, node) are never touched.
TEST(GregorianConversion, RoundTripsAreLosslessOnRandomValues) {
  for (int i = 0; i < 100000; ++i) {
    UuidBytes v;
    ASSERT_FALSE(fill_random(v.data(), v.size()).has_value());
    UuidBytes v1 = v, v6 = v;
    // Replaces the version digit and keeps the low four bits, which belong to the ticks. Byte 8
    // stays random, so the conversion is also tried on values whose variant bits are not 10.
    v1[6] = static_cast<std::uint8_t>(0x10 | (v[6] & 0x0f));
    v6[6] = static_cast<std::uint8_t>(0x60 | (v[6] & 0x0f));
    const UuidBytes to6 = v1_to_v6(v1);
    ASSERT_EQ(to6[6] >> 4, 6);
    ASSERT_TRUE(std::equal(v1.begin() + 8, v1.end(), to6.begin() + 8)) << text(v1);
    ASSERT_EQ(ticks_of_v6(to6), ticks_of_v1(v1)) << text(v1);
    ASSERT_EQ(v6_to_v1(to6), v1) << text(v1);
    // The other direction needs its own check: version 6 to 1 and back must also return the same
    // bytes.
    ASSERT_EQ(v1_to_v6(v6_to_v1(v6)), v6) << text(v6);
  }
}

// ---- version 7 at given times, and bounds ------------------------------------

TEST(V7MillisOfSeconds, FloorsOnTheMillisecondGrid) {
  struct Case {
    double seconds;
    std::optional<std::uint64_t> millis;
  };
  // Zero is accepted with either sign, but any amount below it is refused instead of being rounded
  // up to 0, even -1e-300. The upper end is 2^48 - 1 = 281474976710655 ms, and one more has no
  // place in the 48-bit field.
  const Case cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.0009999, 0},
      {0.001, 1},
      // 1.005 is a double below 1.005 and its product with 1000 rounds below
      // 1005, yet it is the double of millisecond 1005 and keeps it.
      {1.005, 1005},
      {1.0049999999999997, 1004},
      {0.9999999999999999, 999},
      {1700000000.123, 1700000000123},
      {1700000000.1239998, 1700000000123},
      {281474976710.655, kV7MillisMax},  // the last millisecond of 48 bits
      {281474976710.656, std::nullopt},
      {1e300, std::nullopt},
      {-1e-300, std::nullopt},
      {-0.001, std::nullopt},
      {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
      {std::numeric_limits<double>::infinity(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(v7_millis_of_seconds(c.seconds), c.millis) << std::hexfloat << c.seconds;
  }
  // The double of every millisecond maps back to it.
  for (std::uint64_t ms : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{1005},
                           kExampleMillis, kV7MillisMax - 1, kV7MillisMax}) {
    // Tries up to 2000 milliseconds from each start. The second condition stops the last two runs
    // at the largest valid one.
    for (std::uint64_t k = ms; k < ms + 2000 && k <= kV7MillisMax; k += 1) {
      ASSERT_EQ(v7_millis_of_seconds(static_cast<double>(k) / 1000.0), k);
    }
  }
}

TEST(V7At, CountsOnWithinAMillisecondAndReseedsOnAnother) {
  const std::vector<std::uint8_t> d{0xf0, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7,
                                    0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff};
  ScriptedRandom random({R::Give(d), R::Give(d), R::Give(d)});
  V7TimedState state;
  // The first UUID of a millisecond is the draw in order under the
  // millisecond, version 7, the counter's top bit cleared and variant 10.
  EXPECT_EQ(text(generate_v7_at(state, kExampleMillis, random)), "018bcfe5-687b-76f7-b8f9-fafbfcfdfeff");
  // The next one counts the counter on and takes its own draw's tail.
  EXPECT_EQ(text(generate_v7_at(state, kExampleMillis, random)), "018bcfe5-687b-76f7-b8f9-fafcfcfdfeff");
  EXPECT_EQ(text(generate_v7_at(state, kExampleMillis - 1, random)), "018bcfe5-687a-76f7-b8f9-fafbfcfdfeff");
  EXPECT_TRUE(random.used_up());
}

// Times in any order: each UUID carries its millisecond, those of one
// millisecond rise in input order, all differ, and every one lies within its
// millisecond's bounds. The long inputs have runs of one millisecond that
// cross spans (a state lost between spans would reseed there), in order and
// out of it; input in order is also walked through the sort.
TEST(V7At, BatchKeepsInputOrderWithinEachMillisecond) {
  std::vector<std::vector<std::uint64_t>> inputs = {
      {5, 5, 5, 6, 9, 9},                       // in order: one walk
      {5, 3, 5, 3, 9, 5, 0, 3, kV7MillisMax, 5}  // out of order: sorted positions
  };
  std::vector<std::uint64_t> rising(3 * kV7AtSpan + 100);
  for (std::size_t i = 0; i < rising.size(); ++i) rising[i] = 1000 + i / 700;
  std::vector<std::uint64_t> mixed(rising.rbegin(), rising.rend());
  for (std::size_t i = 0; i < mixed.size(); i += 3) mixed[i] = rising[i];
  inputs.push_back(rising);
  inputs.push_back(mixed);
  for (const auto& millis : inputs) {
    const bool sorted = std::is_sorted(millis.begin(), millis.end());
    for (const bool in_order : {sorted, false}) {
      std::vector<UuidBytes> made(millis.size());
      std::vector<int> emitted(millis.size());
      std::size_t spans = 0;
      generate_v7_at_each(
          millis.size(), in_order, [&](std::size_t i) { return millis[i]; }, [] { return OsRandomRun(); },
          [&](const std::size_t* positions, const UuidBytes* values, std::size_t count) {
            ASSERT_LE(count, kV7AtSpan);
            ++spans;
            for (std::size_t k = 0; k < count; ++k) {
              made[positions[k]] = values[k];
              ++emitted[positions[k]];
            }
          });
      EXPECT_EQ(spans, (millis.size() + kV7AtSpan - 1) / kV7AtSpan);
      EXPECT_EQ(emitted, std::vector<int>(millis.size(), 1));
      EXPECT_EQ(std::set<UuidBytes>(made.begin(), made.end()).size(), made.size());
      std::map<std::uint64_t, UuidBytes> last;  // the UUID before in input order, per millisecond
      for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(made[i][6] >> 4, 7);
        EXPECT_EQ(made[i][8] & 0xc0, 0x80);
        ASSERT_EQ(stamp_of(made[i]).first, millis[i]) << i;
        EXPECT_LE(v7_lower_bound(millis[i]), made[i]);
        EXPECT_LE(made[i], v7_upper_bound(millis[i]));
        const auto before = last.find(millis[i]);
        if (before != last.end()) {
          ASSERT_EQ(stamp_of_v7(made[i]).counter, stamp_of_v7(before->second).counter + 1) << i;
        }
        last[millis[i]] = made[i];
      }
    }
  }
}

TEST(V7Bounds, SpanExactlyTheirMillisecond) {
  // Version and variant stay fixed in both bounds and the remaining bits after the time are all 0
  // or all 1. That is why the upper bound reads 7fff and bfff, not ffff.
  EXPECT_EQ(text(v7_lower_bound(kExampleMillis)), "018bcfe5-687b-7000-8000-000000000000");
  EXPECT_EQ(text(v7_upper_bound(kExampleMillis)), "018bcfe5-687b-7fff-bfff-ffffffffffff");
  EXPECT_EQ(text(v7_lower_bound(0)), "00000000-0000-7000-8000-000000000000");
  EXPECT_EQ(text(v7_upper_bound(kV7MillisMax)), "ffffffff-ffff-7fff-bfff-ffffffffffff");
  // The next millisecond starts above the last UUID of this one.
  EXPECT_LT(v7_upper_bound(kExampleMillis), v7_lower_bound(kExampleMillis + 1));
}

}  // namespace
}  // namespace morvi
