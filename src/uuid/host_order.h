// Version 7 in one order across every process of a host: the state that the
// processes share and the pure generator over it.
//
// The state is one 64-bit word, the position of the last UUID handed out on
// the host: the 48-bit millisecond, then the 16 bits that follow it in the
// UUID once its version is taken out (the 12 bits of rand_a and the top 4 of
// rand_b). Both precisions read those bits alike: with the counter they are
// the top 16 bits of the 42-bit counter, with the fraction the 12-bit step of
// the millisecond and a 4-bit count within the step. A UUID takes, by one
// compare-and-swap, a position above the word, and nothing else of the UUID
// comes from the state: positions handed out are distinct and rise in the
// word's modification order, so UUIDs sort in that order whichever process
// made them. A single word needs no 16-byte CAS, cannot be seen half written
// and is never left mid-update by a process killed at any instruction.
//
// The cost of fitting in 64 bits: a host makes at most 2^16 positions per
// millisecond with the counter (at least 2^15 after the random start) and 16
// per 1/4096 ms step with the fraction, 65 million UUIDs a second either
// way; past that the positions run ahead of the clock, as the process
// counter does when it overflows, and the order still holds.
//
// process.cpp binds the host's word (host_state.h maps it); the tests bind
// their own.
#pragma once

#include <atomic>
#include <cstdint>

#include "uuid/abort.h"
#include "uuid/clock.h"
#include "uuid/entropy.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"
#include "uuid/uuid.h"

namespace morvi {

using HostWord = std::atomic<std::uint64_t>;
// Shared between processes through a mapping: a lock-free atomic holds no
// process's address, so every process that maps the word sees one object.
static_assert(HostWord::is_always_lock_free, "the host state needs a lock-free 64-bit atomic");

inline constexpr int kHostSubBits = 16;
inline constexpr std::uint64_t kHostSubMask = (std::uint64_t{1} << kHostSubBits) - 1;
// The counter bits below the position's 16: random in every UUID.
inline constexpr int kHostCounterRandomBits = 42 - kHostSubBits;

// The position the clock asks for. With the counter: its millisecond, with
// `seed` (15 bits) as the start of the millisecond's count, so that the first
// UUID of a millisecond is not predictable from the one before (seed 0 gives
// the millisecond's first position). With the fraction: its step, count 0.
inline std::uint64_t host_position_of_millis(std::uint64_t millis, std::uint16_t seed) noexcept {
  return (millis << kHostSubBits) | (seed & 0x7fffu);
}
inline std::uint64_t host_position_of_step(V7Step step) noexcept {
  return (((step.millis << kV7FractionBits) | step.fraction) << (kHostSubBits - kV7FractionBits));
}

struct HostTake {
  std::uint64_t before;  // the word as the CAS found it
  std::uint64_t taken;   // the position handed out: above `before`
};

// Takes the position for a UUID. When the word lies before `floor` (the
// clock's millisecond or step has moved on past every position handed out),
// `wanted` (at least `floor`); else one past the word (a clock that froze or
// stepped back, or another process ahead in the same millisecond or step).
// Aborts as the clock's fault (abort_keys_past), leaving the word as it was,
// when the position would pass the 48-bit millisecond.
inline HostTake take_host_position(HostWord& word, std::uint64_t floor, std::uint64_t wanted) {
  std::uint64_t before = word.load(std::memory_order_acquire);
  for (;;) {
    if (before == UINT64_MAX) abort_keys_past(kV7FieldEnd);
    const std::uint64_t taken = before < floor ? wanted : before + 1;
    if (word.compare_exchange_weak(before, taken, std::memory_order_acq_rel, std::memory_order_acquire)) {
      return HostTake{before, taken};
    }
  }
}

// The UUID of position `position`, with the random bits of `d` in the 58 bits
// after it (d[0..3] below the position in the counter, d[12..15] last).
inline UuidBytes layout_v7_host(std::uint64_t position, const std::uint8_t (&d)[16]) noexcept {
  const std::uint64_t below = ((std::uint64_t{d[0]} << 24) | (std::uint64_t{d[1]} << 16) |
                               (std::uint64_t{d[2]} << 8) | d[3]) &
                              ((std::uint64_t{1} << kHostCounterRandomBits) - 1);
  const std::uint64_t counter = ((position & kHostSubMask) << kHostCounterRandomBits) | below;
  return layout_v7(position >> kHostSubBits, counter, d);
}

// The position a host-scope UUID carries: the inverse of layout_v7_host.
inline std::uint64_t host_position_of(const UuidBytes& value) noexcept {
  const V7Stamp stamp = stamp_of_v7(value);
  return (stamp.millis << kHostSubBits) | (stamp.counter >> kHostCounterRandomBits);
}

// One UUID in the host's order. The clock is read (through a FieldClock: a
// reading past the 48-bit millisecond aborts as the clock's fault) and the
// 16 bytes drawn before the word is touched, so a failed source aborts with
// the word as it was, and nothing can fail once a position is taken. `took`,
// when given, receives the CAS.
template <class Random, class Clock>
UuidBytes generate_v7_host(HostWord& word, bool fraction, Random& random, Clock& clock,
                           HostTake* took = nullptr) {
  FieldClock<Clock> bounded{clock, kV7FieldEnd};
  const UnixTime time = time_or_abort(bounded());
  std::uint8_t d[16];
  draw_or_abort(random, d, sizeof d);
  const V7Step step = v7_step_of_time(time);
  const std::uint64_t floor = fraction ? host_position_of_step(step) : host_position_of_millis(step.millis, 0);
  const std::uint64_t wanted =
      fraction ? floor : host_position_of_millis(step.millis, static_cast<std::uint16_t>((d[4] << 8) | d[5]));
  const HostTake take = take_host_position(word, floor, wanted);
  if (took) *took = take;
  return layout_v7_host(take.taken, d);
}

}  // namespace morvi
