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

// Version 7 UUIDs for given milliseconds (generate_v7_at_each) from the OS
// random source; the session's version 7 state is not touched.
void process_v7_at(std::size_t n, const std::function<std::uint64_t(std::size_t)>& millis,
                   const std::function<void(std::size_t, const UuidBytes&)>& emit);

// Version 7 with the clock's sub-millisecond fraction in the 12 bits after
// the millisecond (uuid/time_control.h), from the session's version 7 state.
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

}  // namespace morvi
