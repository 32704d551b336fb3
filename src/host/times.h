// Given times (the `time` argument read as seconds, host/arguments.h): the
// version 7 and Gregorian UUIDs made at them, and the bounds of version 7
// milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/arguments.h"
#include "host/conversion.h"
#include "host/r_api.h"
#include "host/result.h"

namespace morvi::host {

// `n` version 7 UUIDs for the milliseconds of `time` (length 1 or `n`, else
// time_length_mismatch), the session's counter untouched. A time that is NA,
// before 1970 or past the 48-bit field is time_missing or
// time_outside_v7 for its element, before any UUID is made.
SEXP v7_at_times(Count n, Flag as_raw, Seconds time);

// `count` version 7 UUIDs in `form` for the milliseconds of `time` (or,
// with `fraction`, its 1/4096 ms steps), checked as v7_at_times checks them,
// the failures charged to the routine's argument `time_arg`. Without
// `fraction` the milliseconds take the place of the times in `time`.
SEXP v7_at_times_in(std::size_t count, OutForm form, Seconds& time, int time_arg, bool fraction);

// The same with the sub-millisecond fraction of each time in the 12 bits
// after its millisecond (uuid/time_control.h).
SEXP v7_fraction_at_times(Count n, Flag as_raw, Seconds time);

// `n` version 1 or 6 (`version`) UUIDs at the 100 ns ticks of `time`, with
// a clock sequence of the call's own; the session's is not moved. A time
// whose tick lies outside the 60-bit field is time_outside_gregorian.
SEXP gregorian_at_times(int version, Count n, Flag as_raw, Seconds time);
SEXP gregorian_at_times_in(int version, std::size_t count, OutForm form, const Seconds& time,
                           int time_arg);

// The tick of every time, checked as gregorian_at_times checks them, with
// the failures charged to argument `arg`.
std::vector<std::uint64_t> gregorian_ticks_of_times(const Seconds& time, int arg);

// The list of two vectors in `form`, the smallest and the largest version 7
// UUID of each time's millisecond; times are refused as by v7_at_times.
SEXP v7_bounds(Seconds time, OutForm form);

}  // namespace morvi::host
