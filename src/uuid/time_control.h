// Time-based UUIDs under the caller's control: versions 1 and 6 at given
// times, and version 7 with the sub-millisecond fraction of RFC 9562 section
// 6.2 method 3 in the 12 bits after the millisecond, from the clock or at
// given times.
//
// As in time_based.h, generators take their state, random source and clock
// (or times) as parameters; process.cpp binds the process-wide ones.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "uuid/big_endian.h"
#include "uuid/block_hash.h"
#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/time_based.h"
#include "uuid/uuid.h"

namespace morvi {

// ---- versions 1 and 6 at given times -------------------------------------------

// The Gregorian tick (100 ns since 1582-10-15T00:00:00Z) of `seconds` since
// 1970 under the rule for given times (floor_count in time_grid.h), among the
// ticks of the 60-bit field. nullopt for NaN, for times before
// 1582-10-15T00:00:00Z and for times whose tick lies past the field's last,
// 5236-03-31T21:21:00.6846975Z.
std::optional<std::uint64_t> gregorian_ticks_of_seconds(double seconds) noexcept;

// One UUID at tick `ticks` with `state` as the call's own clock sequence: the
// node is drawn first (a fresh random node), the sequence is seeded from
// `random` at the state's first UUID and counts on by one per UUID. A failed
// draw aborts; a failed node draw leaves the state untouched.
template <class Random, class Layout>
UuidBytes generate_gregorian_at(ClockSequenceState& state, std::uint64_t ticks, Random& random,
                                Layout layout) {
  const NodeId node = random_node_id(random);
  seed_clock_sequence(state, random);
  return layout(ticks, next_clock_sequence(state), node);
}

// ---- versions 1 and 6 with the caller's node and clock sequence ----------------

// The node of 12 hexadecimal digits, in either case, bare or in six pairs
// joined by one separator throughout, ':' or '-' ("01:23:45:67:89:ab");
// nullopt for any other text. The node is taken as written: its multicast
// bit is the caller's.
std::optional<NodeId> parse_node_text(const char* text, std::size_t length) noexcept;

// The largest clock sequence: the field has 14 bits.
inline constexpr std::uint16_t kClockSequenceMax = 0x3fff;

// The last tick handed out from the clock with a clock sequence the caller
// fixed. Zero-initialised: none yet.
struct FixedSequenceTicks {
  std::atomic<std::uint64_t> last{0};
};

// The tick for a clock reading of tick `now` under a fixed clock sequence:
// `now` when it lies after every tick taken from `state` before, else the
// tick after the last one. A fixed sequence cannot change when the clock
// stands still or goes back, so the tick steps on instead (RFC 9562 section
// 6.2 lets the timestamp run ahead of the clock): ticks taken from one
// state rise strictly, in every thread, and no two UUIDs of one node and
// clock sequence share one.
std::uint64_t step_fixed_sequence_tick(FixedSequenceTicks& state, std::uint64_t now) noexcept;

// What the caller fixed for one version 1 or 6 UUID: the tick of a given
// time, the node and the clock sequence, each or none.
struct GregorianFixed {
  std::optional<std::uint64_t> ticks;  // else the clock's, stepped on when `seq` is fixed
  const NodeId* node = nullptr;        // else a fresh random node
  std::optional<std::uint16_t> seq;    // else the next of `sequence` (at most kClockSequenceMax)
};

// One UUID with the fields of `fixed`, the others as generate_gregorian and
// generate_gregorian_at make them: a random node is drawn first; `sequence`
// (the session's for the clock, the call's own for given times) is seeded
// and moved only when the clock sequence is not fixed, and then only after
// the clock was read, so a failed reading leaves it unmoved. A tick past the
// 60-bit field aborts as the clock's fault (abort_keys_past). With the time
// and the sequence fixed the clock is not read; with all three the UUID is
// the layout of the three and nothing is drawn.
template <class Random, class Clock, class Layout>
UuidBytes generate_gregorian_fixed(ClockSequenceState& sequence, FixedSequenceTicks& steps,
                                   Random& random, Clock& clock, const GregorianFixed& fixed,
                                   Layout layout) {
  const NodeId node = fixed.node != nullptr ? *fixed.node : random_node_id(random);
  if (!fixed.seq) seed_clock_sequence(sequence, random);
  std::uint64_t ticks = 0;
  if (fixed.ticks) {
    ticks = *fixed.ticks;
  } else {
    ticks = gregorian_ticks(time_or_abort(clock()));
    if (fixed.seq) ticks = step_fixed_sequence_tick(steps, ticks);
    // Stepped on from the field's last tick, the tick would wrap to 1582.
    if (ticks >> 60 != 0) abort_keys_past(kGregorianFieldEnd);
  }
  const std::uint16_t seq = fixed.seq ? *fixed.seq : next_clock_sequence(sequence);
  return layout(ticks, seq, node);
}

// ---- version 7 with a sub-millisecond fraction ----------------------------------

// The 12 bits after the millisecond count 1/4096 ms; a step is one of them,
// and `millis * 4096 + fraction` counts steps since 1970.
inline constexpr int kV7FractionBits = 12;
inline constexpr std::uint32_t kV7FractionMax = (1u << kV7FractionBits) - 1;
inline constexpr std::uint32_t kV7StepsPerSecond = 1000u << kV7FractionBits;
inline constexpr std::uint64_t kV7RandBMask = (std::uint64_t{1} << 62) - 1;

struct V7Step {
  std::uint64_t millis;
  std::uint32_t fraction;  // at most kV7FractionMax
};

// The step of a clock reading: unix_millis(time) and the floor of the
// sub-millisecond nanoseconds in 1/4096 ms.
V7Step v7_step_of_time(const UnixTime& time) noexcept;

// The step count of `seconds` since 1970 (millisecond << 12 | fraction)
// under the rule for given times (floor_count in time_grid.h), so that its
// millisecond is v7_millis_of_seconds'. nullopt when `seconds` is NaN,
// before 1970 or past the 48-bit millisecond field.
std::optional<std::uint64_t> v7_steps_of_seconds(double seconds) noexcept;

// RFC 9562 sections 5.7 and 6.2 method 3: ms[47..0], version 7 over
// fraction[11..0], variant 10 over rand_b[61..0].
UuidBytes layout_v7_fraction(std::uint64_t millis, std::uint32_t fraction,
                             std::uint64_t rand_b) noexcept;

// Advances the version 7 state for the clock's step `now` and returns the
// step to hand out: `now` when it lies after the last step handed out, else
// the one after that (a clock that stands still or went back steps on, the
// millisecond moving on past fraction 4095). The state is the one counter
// mode uses: the last step is (last_millis, counter >> 30), and the counter
// is left at the largest value of that step, so that UUIDs of both modes
// from one state increase together.
V7Step advance_v7_fraction(V7CounterState& state, V7Step now);

// The clock is read before the state is locked, so a ClockError aborts with
// the state untouched; the 8-byte draw of the 62 random bits runs after the
// lock is released, and if it fails, the step taken is never used.
// The clock is read through a FieldClock, and a step that runs past the
// last millisecond of the field aborts as in generate_v7_in_field.
template <class Random, class Clock>
UuidBytes generate_v7_fraction(V7CounterState& state, Random& random, Clock& clock) {
  FieldClock<Clock> bounded{clock, kV7FieldEnd};
  const UnixTime time = time_or_abort(bounded());
  const V7Step step = advance_v7_fraction(state, v7_step_of_time(time));
  if (step.millis > kV7MillisMax) abort_keys_past(kV7FieldEnd);
  std::uint8_t d[8];
  draw_or_abort(random, d, sizeof d);
  return layout_v7_fraction(step.millis, step.fraction, load_big_endian(d) & kV7RandBMask);
}

// One UUID for step count `steps` from one 8-byte draw (read big-endian),
// with the call's TimedRunState. The first UUID of a step takes its last 61
// bits for rand_b; each next UUID of the same step adds 1 plus the last 29
// bits to it, so the
// UUIDs of a run rise and differ, and a run shorter than 2^31 stays within
// 62 bits. A failed draw aborts with the state untouched.
template <class Random>
UuidBytes generate_v7_fraction_at(TimedRunState& state, std::uint64_t steps, Random& random) {
  std::uint8_t d[8];
  draw_or_abort(random, d, sizeof d);
  const std::uint64_t drawn = load_big_endian(d);
  const std::uint64_t rand_b = state.next(steps, drawn & ((std::uint64_t{1} << 61) - 1),
                                          1 + (drawn & ((std::uint64_t{1} << 29) - 1)));
  return layout_v7_fraction(steps >> kV7FractionBits, static_cast<std::uint32_t>(steps & kV7FractionMax), rand_b);
}

}  // namespace morvi
