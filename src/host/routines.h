// The extension routines: every routine that the exported R functions call.
// They are registered after the fixed routines (host/fixed/routines.h), in
// the order of this list, and run through the same frame, but have no
// metadata records and no generated wrappers; a Failure they raise reaches R
// as a `morvi_error` (R/errors.R).
//
// To add a routine:
//   1. write its body in host/routines.cpp (or a host file it calls): a
//      function named as the routine, returning SEXP, whose parameter types
//      choose the conversions (host/arguments.h and the files beside it);
//   2. add one EXTENSION line at the end: the name and the argument names
//      that errors use, "a, b" (or "" for none);
//   3. write its R function in R/, calling .Call(wrap__<name>, ...) directly;
//   4. call it in tests/memory/routines.R (which fails when a registered
//      routine is missing from it) and test it in tests/testthat/.
// New source files go into src/Makevars.objects. Nothing of host/fixed/ is
// included on this side.
#pragma once

#include <cstddef>

#include "host/call_entry.h"

#define MORVI_ROUTINES(EXTENSION)                          \
  EXTENSION(morvi_v7, "n, as_raw")                         \
  EXTENSION(morvi_v4, "n, as_raw")                         \
  EXTENSION(morvi_v6, "n, as_raw")                         \
  EXTENSION(morvi_v1, "n, as_raw")                         \
  EXTENSION(morvi_validate, "x")                           \
  EXTENSION(morvi_version, "x")                            \
  EXTENSION(morvi_parse_string, "x")                       \
  EXTENSION(morvi_parse_raw, "x")                          \
  EXTENSION(morvi_parse_fields, "x")                       \
  EXTENSION(morvi_format, "x, style, upper")               \
  EXTENSION(morvi_v3, "namespace, name, as_raw, as")       \
  EXTENSION(morvi_v5, "namespace, name, as_raw, as")       \
  EXTENSION(morvi_v7_at, "n, as_raw, time")                \
  EXTENSION(morvi_timestamp, "x")                          \
  EXTENSION(morvi_random_source, "")                       \
  EXTENSION(morvi_uuid, "x")                               \
  EXTENSION(morvi_v7_uuid, "n")                            \
  EXTENSION(morvi_v4_as, "n, as_raw, as")                  \
  EXTENSION(morvi_v6_uuid, "n")                            \
  EXTENSION(morvi_v1_uuid, "n")                            \
  EXTENSION(morvi_read, "x, as, from, prefix, byte_order") \
  EXTENSION(morvi_spell, "x, style, upper, byte_order")    \
  EXTENSION(morvi_typeid, "x, prefix, byte_order")         \
  EXTENSION(morvi_uuid_order, "x, decreasing, na.last")    \
  EXTENSION(morvi_uuid_rank, "x")                          \
  EXTENSION(morvi_seed_open, "seed")                       \
  EXTENSION(morvi_seed_close, "depth")                     \
  EXTENSION(morvi_tables, "")                                                \
  EXTENSION(morvi_uuid_v7, "n, as_raw, time, as, precision, scope, n")        \
  EXTENSION(morvi_uuid_format, "x, style, upper, byte_order")                 \
  EXTENSION(morvi_uuid_parse, "x, as, from, prefix, byte_order")              \
  EXTENSION(morvi_uuid_v6, "n, as_raw, as, time, node, clock_seq, n")         \
  EXTENSION(morvi_uuid_v1, "n, as_raw, as, time, node, clock_seq, n")         \
  EXTENSION(morvi_uuid_nil, "as_raw, as")                                     \
  EXTENSION(morvi_uuid_max, "as_raw, as")                                     \
  EXTENSION(morvi_uuid_v8, "x, as_raw, as, byte_order")                       \
  EXTENSION(morvi_uuid_v7_bounds, "time, as")                                 \
  EXTENSION(morvi_uuid_validate, "x, from, strict, prefix, byte_order")       \
  EXTENSION(morvi_uuid_version, "x, byte_order")                              \
  EXTENSION(morvi_uuid_timestamp, "x, precision, from, byte_order")           \
  EXTENSION(morvi_uuid_v1_to_v6, "x, as, from, byte_order")                   \
  EXTENSION(morvi_uuid_v6_to_v1, "x, as, from, byte_order")                   \
  EXTENSION(morvi_uuid_from_int64, "msb, lsb, as")                           \
  EXTENSION(morvi_as_uuid, "x, from, prefix, byte_order")                    \
  EXTENSION(morvi_uuid_sort, "x, decreasing, na.last")

namespace morvi::host {

inline constexpr std::size_t kExtensionRoutineCount = 0 MORVI_ROUTINES(MORVI_COUNT_ROUTINE);

// Their .Call entries, in registration order.
extern const CallEntry kExtensionRoutines[kExtensionRoutineCount];

}  // namespace morvi::host
