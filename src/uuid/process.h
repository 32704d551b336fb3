// The generators as the R routines use them: bound to the process-wide
// generator states, the OS random source and the OS wall clock. This is the
// only place where those are wired together; the generator logic itself takes
// them as parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "uuid/uuid.h"

namespace morvi {

UuidBytes process_v4();
UuidBytes process_v1();
UuidBytes process_v6();
UuidBytes process_v7();

// `count` UUIDs of process_v4, or of process_v1, process_v6 and process_v7
// as the exported functions make them, into out[0..count), as `count` calls
// give them: the exported generators' loop over a chunk. For the time-based
// ones a clock reading past the end of the layout's time field
// (kGregorianFieldEnd, kV7FieldEnd) aborts as the clock's fault, as one
// before 1970 does, instead of wrapping, and so do version 7 keys that ran on
// past the field's last millisecond. The fixed routines keep the plain ones
// above.
void process_v4_each(UuidBytes* out, std::size_t count);
void process_v1_in_field_each(UuidBytes* out, std::size_t count);
void process_v6_in_field_each(UuidBytes* out, std::size_t count);
void process_v7_in_field_each(UuidBytes* out, std::size_t count);

// Takes UUIDs a chunk at a time: values[k] is UUID positions[k] (0-based),
// k below count. May throw to end the batch.
using ChunkSink = std::function<void(const std::size_t* positions, const UuidBytes* values, std::size_t count)>;

// Version 7 UUIDs for the given milliseconds (generate_v7_at_each): UUID i
// at millis[i], or at millis[0] for every i when `one_key` (whole numbers
// below 2^48, as doubles hold them exactly), from the OS random source; the
// session's version 7 state is not touched. `in_order` tells that
// millis[0..n) never decrease (no sort then). They reach `emit` a chunk
// at a time, and `poll(count)` hears of every `count` keys read, in the
// sort of unordered keys too; either may throw to end the batch. One call
// per chunk, not per UUID, so that the per-UUID work is one inlined loop.
void process_v7_at(std::size_t n, const double* millis, bool one_key, bool in_order,
                   const std::function<void(std::size_t)>& poll, const ChunkSink& emit);

// Version 7 with the clock's sub-millisecond fraction in the 12 bits after
// the millisecond (uuid/time_control.h), from the session's version 7 state;
// a clock reading or a step past kV7FieldEnd aborts as in process_v7_in_field_each.
UuidBytes process_v7_fraction();

// Version 7 in the order of every process of the host (uuid/host_order.h),
// with the counter or with the fraction, from the host's shared state; the
// session's own version 7 state is not touched. Aborts with source kHostState
// when the shared state cannot be had.
UuidBytes process_v7_host(bool fraction);

// Version 1 or 6 (`version`) UUIDs for Gregorian ticks(i), i in 0..n-1, in
// input order, with a clock sequence of the call's own, drawn at its first
// UUID; the session's clock sequence is not touched.
void process_gregorian_at(int version, std::size_t n,
                          const std::function<std::uint64_t(std::size_t)>& ticks,
                          const std::function<void(std::size_t, const UuidBytes&)>& emit);

// Fractional version 7 UUIDs for step counts steps(i) (generate_v7_fraction_at),
// visited in order of (step, position); the session's state is not touched.
void process_v7_fraction_at(std::size_t n, const std::function<std::uint64_t(std::size_t)>& steps,
                            const std::function<void(std::size_t, const UuidBytes&)>& emit);

// Version 1 or 6 (`version`) UUIDs with fixed(i) fixing some of their fields
// (generate_gregorian_fixed), i in 0..n-1, in input order. Unfixed clock
// sequences come from the session's sequence when the UUIDs take the clock's
// time (`given_times` false), else from one of the call's own, as in
// process_gregorian_at; a call that fixes every clock sequence moves neither.
// Clock times under a fixed sequence step on past the session's last such
// tick (step_fixed_sequence_tick).
struct GregorianFixed;
void process_gregorian_fixed(int version, std::size_t n, bool given_times,
                             const std::function<GregorianFixed(std::size_t)>& fixed,
                             const std::function<void(std::size_t, const UuidBytes&)>& emit);

}  // namespace morvi
