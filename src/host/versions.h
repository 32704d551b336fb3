// The bodies of the extension routines for versions 3 and 8, version 7 at
// given times and its bounds, conversion between versions 1 and 6, and the
// timestamps of versions 1, 6 and 7. routines.h lists them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/character_input.h"
#include "host/convert.h"
#include "host/r_api.h"
#include "host/result.h"
#include "host/uuid_input.h"

namespace morvi::host {


// The `as` argument: NULL (not given), one of "string", "raw", "uuid", or
// the three together (an R default left as it is: the first). Anything else
// is the failure not_a_form.
struct FormArg {
  bool given = false;
  OutForm form = OutForm::kString;
};
Conversion<FormArg> convert_form(SEXP object);
inline Conversion<FormArg> convert(SEXP object, FormArg*) { return convert_form(object); }

// The `as_raw` argument beside `as`, read without a verdict: whether it is
// TRUE, FALSE or neither is for result_form() to judge with `as` at hand.
struct AsRaw {
  int state = -1;  // 1 TRUE, 0 FALSE, -1 anything else
  int arg = -1;    // the routine's argument (the frame sets it)
};
Conversion<AsRaw> convert_as_raw(SEXP object);
inline Conversion<AsRaw> convert(SEXP object, AsRaw*) { return convert_as_raw(object); }

// The form a generator gives for `as_raw` and `as`: `as` when given, where
// `as_raw` must be FALSE (or TRUE with "raw"), else the failure
// as_raw_with_form; `as_raw` otherwise, which must be TRUE or FALSE, else
// the failure not_a_flag. Both are charged to the `as_raw` argument.
OutForm result_form(AsRaw as_raw, FormArg as);

// Seconds since 1970: a double or integer vector, plain or of class POSIXct,
// or a Date (the midnight UTC that begins its day), each value converted
// exactly (integer NA becomes NaN), or a POSIXlt as R converts it (R/bounds.R,
// posixlt_seconds(); time_unreadable when R cannot). Anything else is the
// failure not_a_time, which the frame charges to the argument.
struct Seconds {
  std::vector<double> values;
  int arg = -1;  // the routine's time argument (the frame sets it)
};
Conversion<Seconds> convert_seconds(SEXP object);
inline Conversion<Seconds> convert(SEXP object, Seconds*) { return convert_seconds(object); }

// The number of times in a `time` argument, by the rules of Seconds and
// without reading a value: R's length of the vector itself, never a length
// method of its class. Anything that is no time is the failure not_a_time;
// more than 2147483647 times is too_long_vector.
struct TimeCount {
  std::int32_t value = 0;
};
Conversion<TimeCount> convert_time_count(SEXP object);
inline Conversion<TimeCount> convert(SEXP object, TimeCount*) { return convert_time_count(object); }

// The names of a name-based routine, read a chunk at a time where R keeps
// them: a character vector (NA is missing), a factor (its labels), a logical
// vector of NAs only, a list of raw vectors and NULLs (a blob too: each raw
// vector is a name's bytes, NULL is missing) or one raw vector (one name).
// Anything else is the failure not_names.
struct Names {
  enum class Source : std::uint8_t { kText, kList, kRaw };
  SEXP object = nullptr;
  CharacterInput text;  // kText: character, factor or NAs (host/character_input.h)
  Source source = Source::kText;
  std::size_t count = 0;
  int arg = 1;  // the index of the routine's name argument
};
Conversion<Names> convert_names(SEXP object, int arg);
inline Conversion<Names> convert(SEXP object, Names*, ArgIndex index) {
  return convert_names(object, index.value);
}

// Name-based UUIDs of the pairs of `namespaces` and `names`, a length-1
// argument recycled to the other's length, with `derive` (derive_v3 or
// derive_v5), written into the result a chunk at a time. A pair with a
// missing namespace or name gives a missing UUID; a namespace that is no
// UUID is refused, and so is a text name that is not valid UTF-8 (names
// marked latin1, or native in a locale that is not UTF-8, are translated;
// "bytes" are hashed as stored).
using NameDerivation = UuidBytes (*)(const UuidBytes&, const char*, std::size_t) noexcept;
SEXP name_based(const UuidInput& namespaces, const Names& names, OutForm form,
                NameDerivation derive);

// `n` version 7 UUIDs for the milliseconds of `time` (length 1 or `n`, else
// time_length_mismatch), the session's counter untouched. A time that is NA,
// before 1970 or past the 48-bit field is time_missing or
// time_outside_v7 for its element, before any UUID is made.
SEXP v7_at_times(Count n, Flag as_raw, Seconds time);

// `count` version 7 UUIDs in `form` for the milliseconds of `time` (or,
// with `fraction`, its 1/4096 ms steps), checked as v7_at_times checks them,
// the failures charged to the routine's argument `time_arg`.
SEXP v7_at_times_in(std::size_t count, OutForm form, const Seconds& time, int time_arg,
                    bool fraction);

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

// Version 8: the bytes of every element with version 8 and the RFC 9562
// variant set; NA (NULL) stays, an element that is no UUID is refused.
SEXP custom_v8(const UuidInput& x, bool as_raw);

// The UUIDs in the other layout, in `form` (text keeps the names of `x`);
// NA stays. An element of another version or variant is the failure
// not_v1_uuid or not_v6_uuid. With `guid`, raw results are in the GUID
// order. `reading` tells the refusal's wording how `x` was read, "from
// byte_order" ("" for the hexadecimal forms and the RFC order).
SEXP convert_v1_to_v6(const UuidInput& x, OutForm form, bool guid = false,
                      const std::string& reading = {});
SEXP convert_v6_to_v1(const UuidInput& x, OutForm form, bool guid = false,
                      const std::string& reading = {});

// Seconds since 1970 of versions 1, 6 and 7 (inspect/timestamp.h), NA for
// every other element; bytes that are not 16 long are refused. With
// `fraction`, a version 7 time adds the fraction of its 12 bits after the
// millisecond. With `ulid`, every value is read as a ULID (ulid_seconds).
SEXP timestamps(const UuidInput& x, bool fraction, bool ulid = false);

}  // namespace morvi::host
