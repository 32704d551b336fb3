// The fixed routines: the fourteen uuid_core_*, get_morvi_metadata and
// make_morvi_wrappers routines, registered first and in this order. Their
// names, argument counts and records (argument records, result type, hidden
// flag, doc text) are the metadata that R sees and that the wrapper source is
// generated from (host/fixed/metadata.h); their conversions and error texts
// live beside them in host/fixed/. All of it is a published contract, pinned
// by tests/testthat/fixtures: nothing here changes, and nothing is added.
// New routines are extension routines (host/routines.h).
//
// No file outside host/fixed/ includes this room's headers, except the
// registration (host/init.cpp), which joins this list and the extension list
// into one table.
#pragma once

#include <cstddef>

#include "host/call_entry.h"
#include "host/fixed/metadata.h"

// CONTRACT(name, (argument records), result type, hidden, doc), in the
// order of the metadata table.
#define MORVI_FIXED_ROUTINES(CONTRACT)                                                           \
  CONTRACT(uuid_core_v7, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate version 7 UUIDs using the current time.\n @noRd")                          \
  CONTRACT(uuid_core_v4, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate version 4 UUIDs using the operating system RNG.\n @noRd")                  \
  CONTRACT(uuid_core_v6, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate version 6 UUIDs using a random node identifier.\n @noRd")                  \
  CONTRACT(uuid_core_v1, (kCount, kAsRaw), "RAny", false,                                        \
           " Generate legacy version 1 UUIDs using a random node identifier.\n @noRd")           \
  CONTRACT(uuid_core_v5, (kNamespaces, kNames, kAsRaw), "RAny", false,                           \
           " Generate deterministic version 5 UUIDs from namespace/name pairs.\n @noRd")         \
  CONTRACT(uuid_core_validate, (kTexts), "vector", false, " Validate UUID strings.\n @noRd")     \
  CONTRACT(uuid_core_version, (kTexts), "vector", false,                                         \
           " Detect UUID version numbers, returning `NA` for invalid inputs.\n @noRd")           \
  CONTRACT(uuid_core_parse_string, (kTexts), "vector", false,                                    \
           " Parse UUID strings and return canonical strings.\n @noRd")                          \
  CONTRACT(uuid_core_parse_raw, (kTexts), "RAny", false,                                         \
           " Parse UUID strings and return a list of raw 16-byte values.\n @noRd")               \
  CONTRACT(uuid_core_parse_fields, (kTexts), "RList", false,                                     \
           " Parse UUID strings and expose RFC 9562 field slices.\n @noRd")                      \
  CONTRACT(uuid_core_nil, (kAsRaw), "RAny", false, " Return the nil UUID.\n @noRd")              \
  CONTRACT(uuid_core_max, (kAsRaw), "RAny", false, " Return the max UUID.\n @noRd")              \
  CONTRACT(get_morvi_metadata, (), "Metadata", true, "Metadata access function.")                \
  CONTRACT(make_morvi_wrappers, (kUseSymbols, kPackageName), "text", true, "Wrapper generator.")

namespace morvi::host {

inline constexpr std::size_t kFixedRoutineCount = 0 MORVI_FIXED_ROUTINES(MORVI_COUNT_ROUTINE);
static_assert(kFixedRoutineCount == 14, "the fixed routines are fourteen");

// Their .Call entries, in registration order.
extern const CallEntry kFixedRoutines[kFixedRoutineCount];

}  // namespace morvi::host
