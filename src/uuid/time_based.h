// Time-based UUIDs: versions 1 and 6 (Gregorian 100 ns ticks, a clock
// sequence and a random node) and version 7 (Unix milliseconds and a
// monotonic counter, RFC 9562 section 6.2 method 1).
//
// Generators take their state, a random source and a clock as parameters; the
// process-wide instances are bound in process.cpp.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numeric>
#include <optional>
#include <vector>

#include "uuid/big_endian.h"
#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/random_based.h"
#include "uuid/time_grid.h"
#include "uuid/uuid.h"

namespace morvi {

// ---- versions 1 and 6 --------------------------------------------------------

using NodeId = std::array<std::uint8_t, 6>;

// A fresh random node: bytes 0..5 of one version-4 UUID (untouched by its
// version and variant bits) with the multicast bit set, as RFC 9562 section
// 6.10 asks of random nodes. Aborts when the draw fails.
template <class Random>
[[gnu::always_inline]] inline NodeId random_node_id(Random& random) {
  const UuidBytes v4 = generate_v4(random);
  NodeId node{v4[0], v4[1], v4[2], v4[3], v4[4], v4[5]};
  node[0] = static_cast<std::uint8_t>(node[0] | 0x01);
  return node;
}

// The clock sequence shared by versions 1 and 6, updated with atomics only.
// Zero-initialised: not seeded, counter 0.
struct ClockSequenceState {
  std::atomic<std::uint8_t> seeded{0};
  std::atomic<std::uint16_t> counter{0};
};

// Seeds the counter once per state: the caller that claims `seeded` (0 -> 1)
// draws 2 bytes, the first the high byte, so that the first clock sequence
// holds the drawn bits in their order. A failed draw aborts with `seeded`
// left at 1 and the counter unseeded; seeding is never tried again.
// The seed is added rather than stored, which is the same on a counter still at
// 0 and keeps values that a concurrent caller took before the seed landed
// distinct from those after it.
template <class Random>
void seed_clock_sequence(ClockSequenceState& state, Random& random) {
  std::uint8_t expected = 0;
  if (!state.seeded.compare_exchange_strong(expected, 1)) return;
  std::uint8_t drawn[2];
  draw_or_abort(random, drawn, sizeof drawn);
  state.counter.fetch_add(static_cast<std::uint16_t>((drawn[0] << 8) | drawn[1]));
}

// Advances the 16-bit counter by one (wrapping) and returns its value from
// before, cut to the 14 bits of a clock sequence. Concurrent callers get
// distinct counter values until it wraps.
std::uint16_t next_clock_sequence(ClockSequenceState& state) noexcept;

// 100 ns intervals from 1582-10-15T00:00:00Z to 1970-01-01T00:00:00Z.
inline constexpr std::uint64_t kGregorianTicksAtUnixEpoch = 0x01B21DD213814000;

// 100 ns ticks since 1582-10-15T00:00:00Z, modulo 2^64. Inline, as the
// generators' loops take it per UUID.
inline std::uint64_t gregorian_ticks(const UnixTime& time) noexcept {
  return time.seconds * 10000000u + time.nanoseconds / 100u + kGregorianTicksAtUnixEpoch;
}

// The last clock reading whose Gregorian tick fits the 60 bits of versions
// 1 and 6: tick 2^60 - 1 is 5236-03-31T21:21:00.6846975Z.
inline constexpr FieldEnd kGregorianFieldEnd{
    {103072857660u, 684697599u}, "the 60-bit time field of versions 1 and 6 (5236-03-31T21:21:00.6846975Z)"};

namespace detail {

// Bytes 8 to 15 of versions 1 and 6: variant 10 over seq[13..8], seq[7..0],
// the node.
inline void put_sequence_and_node(UuidBytes& out, std::uint16_t seq, const NodeId& node) noexcept {
  out[8] = static_cast<std::uint8_t>(0x80 | ((seq >> 8) & 0x3f));
  out[9] = static_cast<std::uint8_t>(seq);
  for (std::size_t k = 0; k < 6; ++k) out[10 + k] = node[k];
}

// The `count` low bytes of `value` at out[first..], most significant first.
inline void put_big_endian(UuidBytes& out, std::size_t first, std::size_t count, std::uint64_t value) noexcept {
  for (std::size_t k = count; k-- > 0; value >>= 8) out[first + k] = static_cast<std::uint8_t>(value);
}

}  // namespace detail

// RFC 9562 section 5.1: time_low (ticks[31..0]), time_mid (ticks[47..32]),
// then version 1 over time_high (ticks[59..48]). Only ticks[59..0] and
// seq[13..0] enter the value. Inline, as the generators' loops call it per
// UUID.
inline UuidBytes layout_v1(std::uint64_t ticks, std::uint16_t seq, const NodeId& node) noexcept {
  UuidBytes out;
  detail::put_big_endian(out, 0, 4, ticks);
  detail::put_big_endian(out, 4, 2, ticks >> 32);
  detail::put_big_endian(out, 6, 2, 0x1000 | ((ticks >> 48) & 0x0fff));
  detail::put_sequence_and_node(out, seq, node);
  return out;
}

// RFC 9562 section 5.6: ticks[59..12], then version 6 over ticks[11..0].
// Only ticks[59..0] and seq[13..0] enter the value.
inline UuidBytes layout_v6(std::uint64_t ticks, std::uint16_t seq, const NodeId& node) noexcept {
  UuidBytes out;
  detail::put_big_endian(out, 0, 6, ticks >> 12);
  detail::put_big_endian(out, 6, 2, 0x6000 | (ticks & 0x0fff));
  detail::put_sequence_and_node(out, seq, node);
  return out;
}

// The inverses of the two layouts: the 60-bit tick count that a version 1 or
// version 6 layout holds, whatever the version and variant bits say.
std::uint64_t ticks_of_v1(const UuidBytes& value) noexcept;
std::uint64_t ticks_of_v6(const UuidBytes& value) noexcept;

// The same time, clock sequence and node in the other layout: bytes 0 to 7
// are rearranged and take the other version, bytes 8 to 15 are kept as they
// are. Each undoes the other on every value of its version, so converting
// loses nothing. The callers check the version; these do not.
UuidBytes v1_to_v6(const UuidBytes& value) noexcept;
UuidBytes v6_to_v1(const UuidBytes& value) noexcept;

namespace detail {

// The steps of versions 1 and 6, in an order that fixes what a failure leaves
// behind: a failed node draw touches no state; a failed seed draw or clock
// reading leaves the counter unadvanced.
template <class Random, class Clock, class Layout>
UuidBytes generate_gregorian(ClockSequenceState& state, Random& random, Clock& clock,
                             Layout layout) {
  const NodeId node = random_node_id(random);
  seed_clock_sequence(state, random);
  const UnixTime time = time_or_abort(clock());
  const std::uint16_t seq = next_clock_sequence(state);
  return layout(gregorian_ticks(time), seq, node);
}

}  // namespace detail

template <class Random, class Clock>
UuidBytes generate_v1(ClockSequenceState& state, Random& random, Clock& clock) {
  return detail::generate_gregorian(state, random, clock, layout_v1);
}

template <class Random, class Clock>
UuidBytes generate_v6(ClockSequenceState& state, Random& random, Clock& clock) {
  return detail::generate_gregorian(state, random, clock, layout_v6);
}

// `count` UUIDs of version 1 or 6 into out[0..count): the values that
// `count` calls of generate_v1 or generate_v6 give where no other thread
// takes a clock sequence meanwhile. Per UUID a node draw and a clock
// reading, the seed after the first node; then the `count` clock sequences
// in one atomic step, so a failure leaves the counter unadvanced by the
// whole batch, as a failed generate_gregorian leaves it by its UUID. The
// generators' chunk loop, with every per-UUID step inlined.
template <class Random, class Clock, class Layout>
void generate_gregorian_each(ClockSequenceState& state, Random& random, Clock& clock, Layout layout,
                             UuidBytes* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const NodeId node = random_node_id(random);
    if (k == 0) seed_clock_sequence(state, random);
    const UnixTime time = read_time_or_abort(clock);
    out[k] = layout(gregorian_ticks(time), 0, node);
  }
  const auto first = static_cast<std::uint16_t>(state.counter.fetch_add(static_cast<std::uint16_t>(count)));
  for (std::size_t k = 0; k < count; ++k) {
    const auto seq = static_cast<std::uint16_t>(first + k);
    out[k][8] = static_cast<std::uint8_t>(0x80 | ((seq >> 8) & 0x3f));
    out[k][9] = static_cast<std::uint8_t>(seq);
  }
}

// ---- version 7 ---------------------------------------------------------------

// The version-7 counter. `last_millis` never decreases; `counter` stays below
// 2^42 and right after a reseed below 2^41.
struct V7CounterState {
  std::mutex mutex;
  std::uint64_t last_millis = 0;
  std::uint64_t counter = 0;
};

inline constexpr std::uint64_t kV7CounterMax = (std::uint64_t{1} << 42) - 1;
inline constexpr std::uint64_t kV7ReseedMask = (std::uint64_t{1} << 41) - 1;

// The (millisecond, counter) pair carried by one version-7 UUID.
struct V7Stamp {
  std::uint64_t millis;
  std::uint64_t counter;
};

// The last clock reading whose millisecond fits the 48 bits of version 7:
// millisecond 2^48 - 1 is 10889-08-02T05:31:50.655Z.
inline constexpr FieldEnd kV7FieldEnd{
    {281474976710u, 655999999u}, "the 48-bit millisecond field of version 7 (10889-08-02T05:31:50.655Z)"};

// Milliseconds of `time`: seconds * 1000 modulo 2^64, plus the whole
// milliseconds of the fraction, saturating at 2^64 - 1. Inline, as the
// generators' loops take it per UUID.
inline std::uint64_t unix_millis(const UnixTime& time) noexcept {
  const std::uint64_t whole = time.seconds * 1000u;
  const std::uint64_t fraction = time.nanoseconds / 1000000u;
  const std::uint64_t room = ~std::uint64_t{0} - whole;
  return fraction > room ? ~std::uint64_t{0} : whole + fraction;
}

// Advances `state` for clock millisecond `millis` and returns the pair to hand
// out. Pairs handed out by one state are distinct and increase in lock order.
// A forward clock reseeds; a clock that stands still or went back counts on
// from the last pair; a counter past 2^42 - 1 moves one millisecond ahead and
// reseeds. The 8-byte reseed draw, read big-endian, gives its last 41 bits;
// it runs under the lock: if it fails the abort leaves `last_millis` already
// moved, `counter` unchanged and the mutex free.
template <class Random>
V7Stamp advance_v7_counter_locked(V7CounterState& state, std::uint64_t millis, Random& random);

template <class Random>
V7Stamp advance_v7_counter(V7CounterState& state, std::uint64_t millis, Random& random) {
  std::lock_guard<std::mutex> lock(state.mutex);
  return advance_v7_counter_locked(state, millis, random);
}

// The same with `state.mutex` held by the caller.
template <class Random>
V7Stamp advance_v7_counter_locked(V7CounterState& state, std::uint64_t millis, Random& random) {
  bool reseed = true;
  if (millis > state.last_millis) {
    state.last_millis = millis;
  } else if (state.counter + 1 <= kV7CounterMax) {
    state.counter += 1;
    reseed = false;
  } else {
    state.last_millis += 1;
  }
  if (reseed) {
    std::uint8_t drawn[8];
    draw_or_abort(random, drawn, sizeof drawn);
    std::uint64_t value = 0;
    for (const std::uint8_t byte : drawn) value = (value << 8) | byte;  // big-endian
    state.counter = value & kV7ReseedMask;
  }
  return V7Stamp{state.last_millis, state.counter};
}

// RFC 9562 section 5.7 with a 42-bit counter: ms[47..0], then version 7 over
// counter[41..30], variant 10 over counter[29..0], then d[12] to d[15] as
// the last four bytes, where a 16-byte draw laid out in order has them.
inline UuidBytes layout_v7(std::uint64_t millis, std::uint64_t counter,
                           const std::uint8_t (&d)[16]) noexcept {
  UuidBytes out;
  detail::put_big_endian(out, 0, 6, millis);                                    // unix_ts_ms
  detail::put_big_endian(out, 6, 2, 0x7000 | ((counter >> 30) & 0x0fff));      // ver, counter[41..30]
  detail::put_big_endian(out, 8, 4, 0x80000000u | (counter & 0x3fffffff));     // var, counter[29..0]
  for (std::size_t k = 12; k < 16; ++k) out[k] = d[k];
  return out;
}

// The inverse of layout_v7 for the 48-bit millisecond and the 42-bit counter.
inline V7Stamp stamp_of_v7(const UuidBytes& u) noexcept {
  std::uint64_t millis = 0;
  for (std::size_t k = 0; k < 6; ++k) millis = (millis << 8) | u[k];
  const std::uint64_t counter =
      (std::uint64_t{u[6] & 0x0fu} << 38) | (std::uint64_t{u[7]} << 30) |
      (std::uint64_t{u[8] & 0x3fu} << 24) | (std::uint64_t{u[9]} << 16) |
      (std::uint64_t{u[10]} << 8) | u[11];
  return V7Stamp{millis, counter};
}

// The largest millisecond a version 7 UUID holds: its field has 48 bits.
inline constexpr std::uint64_t kV7MillisMax = (std::uint64_t{1} << 48) - 1;

// The millisecond of `seconds` since 1970 under the rule for given times
// (floor_count in time_grid.h: its shortest decimal, floored), so 1.005 is
// millisecond 1005. nullopt when `seconds` is NaN, lies before 1970 or
// beyond the 48-bit field. Inline, as the generators at given times take it
// per UUID.
inline std::optional<std::uint64_t> v7_millis_of_seconds(double seconds) noexcept;

// The same as a plain integer, kV7NoMillis (above every millisecond) for
// none, for the loops over times.
inline constexpr std::uint64_t kV7NoMillis = ~std::uint64_t{0};
inline std::uint64_t v7_millis_or_none(double seconds) noexcept {
  const std::int64_t millis = floor_count_on_grid<1000>(seconds, -1);
  if (millis < 0 || static_cast<std::uint64_t>(millis) > kV7MillisMax) return kV7NoMillis;
  return static_cast<std::uint64_t>(millis);
}

inline std::optional<std::uint64_t> v7_millis_of_seconds(double seconds) noexcept {
  const std::uint64_t millis = v7_millis_or_none(seconds);
  if (millis == kV7NoMillis) return std::nullopt;
  return millis;
}

// The smallest and the largest version 7 UUID of millisecond `millis`
// (below 2^48): version and variant set, every other bit 0, or every other
// bit 1. Every version 7 UUID of that millisecond lies between them in byte
// order, and so in the order of their canonical texts.
UuidBytes v7_lower_bound(std::uint64_t millis) noexcept;
UuidBytes v7_upper_bound(std::uint64_t millis) noexcept;

// ---- version 7 at given times ------------------------------------------------

// The state of one call that makes UUIDs at given times, one run per key
// (a millisecond, or a step of the fraction): the key of the UUID before
// and the value counted along its run. It belongs to the call: the
// process-wide V7CounterState is never read or moved, so a later UUID of the
// session's clock still rises above every earlier one.
struct TimedRunState {
  bool started = false;
  std::uint64_t key = 0;
  std::uint64_t value = 0;

  // The value for the next UUID, of `key`: the one before plus `step` on the
  // same key, else `seed`.
  std::uint64_t next(std::uint64_t key_now, std::uint64_t seed, std::uint64_t step) noexcept {
    if (started && key_now == key) {
      value += step;
    } else {
      started = true;
      key = key_now;
      value = seed;
    }
    return value;
  }
};
using V7TimedState = TimedRunState;

// UUIDs for the milliseconds millis(0), ..., millis(count - 1) (each below
// 2^48) in turn, into out[0..count), one 16-byte draw each, the state
// carried from UUID to UUID. The same millisecond as the one before counts
// the counter on by one; another reseeds it from the counter field of the
// draw laid out as a UUID (the bits of d[6] to d[11] under version and
// variant) with its top bit cleared, so that the first UUID of a
// millisecond is the draw in order with the millisecond over bytes 0 to 5,
// version 7, that bit and variant 10 set over it. A run of one millisecond
// is shorter than 2^31, so the counter stays below 2^42. The draw goes
// straight into out[k] and bytes 0 to 11 are written over it in two stores;
// a failed draw aborts with the state as the UUID before left it.
template <class Random, class Millis>
void generate_v7_at_run(V7TimedState& state, Random& random, Millis&& millis, UuidBytes* out,
                        std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t* u = out[k].data();
    draw_or_abort(random, u, 16);
    // d[4..11]: the counter's bits, d[6] & 0x0f and d[7] over bits 41..30,
    // d[8] & 0x3f to d[11] under them.
    const std::uint64_t drawn = load_big_endian(u + 4);
    const std::uint64_t seed =
        (((drawn & (std::uint64_t{0xfff} << 32)) >> 2) | (drawn & 0x3fffffff)) & kV7ReseedMask;
    const std::uint64_t ms = millis(k);
    const std::uint64_t counter = state.next(ms, seed, 1);
    store_big_endian((ms << 16) | 0x7000 | ((counter >> 30) & 0x0fff), u);  // unix_ts_ms, ver, counter[41..30]
    const auto tail = static_cast<std::uint32_t>(0x80000000u | (counter & 0x3fffffff));  // var, counter[29..0]
    u[8] = static_cast<std::uint8_t>(tail >> 24);
    u[9] = static_cast<std::uint8_t>(tail >> 16);
    u[10] = static_cast<std::uint8_t>(tail >> 8);
    u[11] = static_cast<std::uint8_t>(tail);
  }
}

// One UUID of generate_v7_at_run.
template <class Random>
UuidBytes generate_v7_at(V7TimedState& state, std::uint64_t millis, Random& random) {
  UuidBytes out;
  generate_v7_at_run(state, random, [millis](std::size_t) { return millis; }, &out, 1);
  return out;
}

// Calls visit(i) once for each i in 0..n-1 (n below 2^31), in order of
// (key(i), i): input already in order (the common case) is visited as it
// stands; otherwise a stable sort of 4-byte positions orders it, the only
// memory that grows with n. `visit` may throw to end the walk.
template <class Key, class Visit>
void visit_in_key_order(std::size_t n, Key&& key, Visit&& visit) {
  bool sorted = true;
  for (std::size_t i = 1; i < n && sorted; ++i) sorted = key(i - 1) <= key(i);
  if (sorted) {
    for (std::size_t i = 0; i < n; ++i) visit(i);
    return;
  }
  std::vector<std::uint32_t> order(n);
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  for (const std::uint32_t i : order) visit(i);
}

// UUIDs per call of emit in generate_v7_at_each.
inline constexpr std::size_t kV7AtSpan = 512;

// Makes the UUIDs for millisecond millis(i), i in 0..n-1 (n below 2^31,
// each millisecond below 2^48), and hands them to emit(positions, values,
// count), values[k] the UUID of position positions[k], a span of at most
// kV7AtSpan at a time, each position once. UUIDs of one millisecond rise in
// input order, wherever they stand, and all differ: the elements are
// visited in order of (millisecond, position), so that each millisecond is
// one run of generate_v7_at_run. `in_order` says that millis(i) never
// decreases (the caller saw it while reading the times): they are visited
// as they stand; else a stable sort of 4-byte positions orders them, the
// only memory that grows with n. Each span draws from its own source,
// make_random(), made before its first draw and gone before emit (the
// host's resolves its path to the OS once per span). `millis` and `emit`
// may throw to end the batch in any phase, the sort included: the host
// polls for interrupts in both.
template <class MakeRandom, class Millis, class Emit>
void generate_v7_at_each(std::size_t n, bool in_order, Millis&& millis, MakeRandom&& make_random,
                         Emit&& emit) {
  std::vector<std::uint32_t> order;
  if (!in_order) {
    order.resize(n);
    std::iota(order.begin(), order.end(), std::uint32_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return millis(a) < millis(b); });
  }
  V7TimedState state;
  std::size_t positions[kV7AtSpan];
  UuidBytes values[kV7AtSpan];
  for (std::size_t first = 0; first < n; first += kV7AtSpan) {
    const std::size_t span = n - first < kV7AtSpan ? n - first : kV7AtSpan;
    for (std::size_t k = 0; k < span; ++k) positions[k] = in_order ? first + k : order[first + k];
    {
      auto random = make_random();
      generate_v7_at_run(state, random, [&](std::size_t k) { return millis(positions[k]); }, values, span);
    }
    emit(static_cast<const std::size_t*>(positions), static_cast<const UuidBytes*>(values), span);
  }
}

// The clock is read before the state is locked, so a ClockError aborts with
// the state untouched. The 16-byte draw runs after the lock is released; if it
// fails, the pair taken for this UUID is never used.
template <class Random, class Clock>
UuidBytes generate_v7(V7CounterState& state, Random& random, Clock& clock) {
  const UnixTime time = time_or_abort(clock());
  const V7Stamp stamp = advance_v7_counter(state, unix_millis(time), random);
  std::uint8_t d[16];
  draw_or_abort(random, d, sizeof d);
  return layout_v7(stamp.millis, stamp.counter, d);
}

// As generate_v7, for the exported functions: the clock is read through a
// FieldClock, and a millisecond that the counter pushed past kV7MillisMax
// (a clock at the field's last millisecond, and a state that ran ahead of
// it) aborts as the clock's fault, instead of wrapping to 1970 and breaking
// the strict rise. That abort leaves the state moved, as a failed final draw
// does; the fixed routines keep generate_v7.
template <class Random, class Clock>
UuidBytes generate_v7_in_field(V7CounterState& state, Random& random, Clock& clock) {
  FieldClock<Clock> bounded{clock, kV7FieldEnd};
  const UnixTime time = time_or_abort(bounded());
  const V7Stamp stamp = advance_v7_counter(state, unix_millis(time), random);
  if (stamp.millis > kV7MillisMax) abort_keys_past(kV7FieldEnd);
  std::uint8_t d[16];
  draw_or_abort(random, d, sizeof d);
  return layout_v7(stamp.millis, stamp.counter, d);
}

// `count` UUIDs of generate_v7_in_field into out[0..count), as `count` calls
// give them where no other thread takes a pair meanwhile, with the draws in
// the same order, in two passes: every clock reading, before the state is
// locked (a ClockError leaves it untouched, out[k] holds the millisecond
// meanwhile); then under one lock, per UUID, its pair and its 16-byte draw
// (a reseed draw, a millisecond past the field or a failed final draw
// aborts as there, the state moved and the pair spent).
template <class Random, class Clock>
void generate_v7_in_field_each(V7CounterState& state, Random& random, Clock& clock, UuidBytes* out,
                               std::size_t count) {
  FieldClock<Clock> bounded{clock, kV7FieldEnd};
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t millis = unix_millis(read_time_or_abort(bounded));
    std::memcpy(out[k].data(), &millis, sizeof millis);
  }
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    for (std::size_t k = 0; k < count; ++k) {
      std::uint64_t millis;
      std::memcpy(&millis, out[k].data(), sizeof millis);
      const V7Stamp stamp = advance_v7_counter_locked(state, millis, random);
      if (stamp.millis > kV7MillisMax) abort_keys_past(kV7FieldEnd);
      std::uint8_t d[16];
      draw_or_abort(random, d, sizeof d);
      out[k] = layout_v7(stamp.millis, stamp.counter, d);
    }
  }
}

// ---- after fork() -------------------------------------------------------------

// A child of fork() starts with a copy of its parent's states. These make the
// copy forget the parent's sequence, so that no child continues it; the process
// wiring calls them in the child before it can make a UUID.
//
// The clock sequence is seeded afresh from the child's own draw at its next
// version 1 or 6 UUID (a failed seed draw in the parent no longer counts).
inline void forget_parent_sequence(ClockSequenceState& state) noexcept {
  state.counter.store(0);
  state.seeded.store(0);
}

// The version-7 counter is reseeded at the next UUID: a counter at its maximum
// cannot count on, so the next advance reseeds, and does so one millisecond past
// the parent's last one if the clock has not gone beyond it. The child's values
// thus still sort after every value made before the fork. Call it with
// `state.mutex` held, or where no other thread can use the state.
inline void forget_parent_sequence(V7CounterState& state) noexcept {
  state.counter = kV7CounterMax;
}

}  // namespace morvi
