// The bodies of the extension routines for versions 3 and 8, version 7 at
// given times and its bounds, conversion between versions 1 and 6, and the
// timestamps of versions 1, 6 and 7. routines.cpp lists them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/convert.h"
#include "host/r_api.h"
#include "host/uuid_input.h"

namespace morvi::host {

// The kinds of morvi::Failure these routines raise (worded in R/errors.R).
inline constexpr const char* kFailureTimeType = "time_type";  // not POSIXct or plain numeric
inline constexpr const char* kFailureTimeMissing = "time_missing";  // NA or NaN
inline constexpr const char* kFailureTimeRange = "time_range";  // before 1970 or past 48 bits
inline constexpr const char* kFailureTimeRangeGregorian = "time_range_gregorian";  // outside 60-bit ticks
inline constexpr const char* kFailureTimeLength = "time_length";  // not 1 or n; detail: n
inline constexpr const char* kFailureNotV1 = "uuid_not_v1";  // detail: the canonical text
inline constexpr const char* kFailureNotV6 = "uuid_not_v6";
inline constexpr const char* kFailureText = "text";  // not a character vector

// Seconds since 1970: a double or integer vector, plain or of class POSIXct,
// copied (integer NA becomes NaN). Anything else is the Failure
// kFailureTimeType, which the frame charges to the argument.
struct Seconds {
  std::vector<double> values;
};
Conversion<Seconds> convert_seconds(SEXP object);
inline Conversion<Seconds> convert(SEXP object, Seconds*) { return convert_seconds(object); }

// The names of a name-based routine: a character vector, read a chunk at a
// time where R keeps it. Anything else is the Failure kFailureText.
struct Names {
  SEXP object = nullptr;
  std::size_t count = 0;
  int arg = 1;  // the index of the routine's name argument
};
Conversion<Names> convert_names(SEXP object);
inline Conversion<Names> convert(SEXP object, Names*) { return convert_names(object); }

// Name-based UUIDs of the pairs of `namespaces` and `names`, a length-1
// argument recycled to the other's length, with `derive` (derive_v3 or
// derive_v5), written into the result a chunk at a time. The R functions
// have checked both and set NA aside; a direct call is refused a namespace
// that is no UUID, and an NA name, as the UUID input refuses elements.
using NameDerivation = UuidBytes (*)(const UuidBytes&, const char*, std::size_t) noexcept;
SEXP name_based(const UuidInput& namespaces, const Names& names, bool as_raw,
                NameDerivation derive);

// `n` version 7 UUIDs for the milliseconds of `time` (length 1 or `n`, else
// kFailureTimeLength), the session's counter untouched. A time that is NA,
// before 1970 or past the 48-bit field is kFailureTimeMissing or
// kFailureTimeRange for its element, before any UUID is made.
SEXP v7_at_times(Count n, Flag as_raw, Seconds time);

// The same with the sub-millisecond fraction of each time in the 12 bits
// after its millisecond (uuid/time_control.h).
SEXP v7_fraction_at_times(Count n, Flag as_raw, Seconds time);

// `n` version 1 or 6 (`version`) UUIDs at the 100 ns ticks of `time`, with
// a clock sequence of the call's own; the session's is not moved. A time
// whose tick lies outside the 60-bit field is kFailureTimeRangeGregorian.
SEXP gregorian_at_times(int version, Count n, Flag as_raw, Seconds time);

// The list of two character vectors, the smallest and the largest version 7
// UUID of each time's millisecond; times are refused as by v7_at_times.
SEXP v7_bounds(Seconds time);

// Version 8: the bytes of every element with version 8 and the RFC 9562
// variant set; NA (NULL) stays, an element that is no UUID is refused.
SEXP custom_v8(const UuidInput& x, bool as_raw);

// Canonical texts in the other layout; NA stays. An element of another
// version or variant is the Failure kFailureNotV1 or kFailureNotV6.
SEXP convert_v1_to_v6(const UuidInput& x);
SEXP convert_v6_to_v1(const UuidInput& x);

// Seconds since 1970 of versions 1, 6 and 7 (inspect/timestamp.h), NA for
// every other element; bytes that are not 16 long are refused. With
// `fraction`, a version 7 time adds the fraction of its 12 bits after the
// millisecond.
SEXP timestamps(const UuidInput& x, bool fraction);

}  // namespace morvi::host
