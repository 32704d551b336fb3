// Argument conversions of the extension routines. Each reads one R argument
// under unwind protection and gives its native value; nothing that a routine
// body sees refers to R memory. They accept what the exported R functions
// document and raise a failure (host/failures.h) for anything else, so the
// caller sees one error in the package's own wording (R/errors.R):
//   Count  a single non-negative whole number, at most 2147483647, as an
//          integer or double without a class (not_a_count, count_too_large);
//   Flag   TRUE or FALSE without a class (not_a_flag).
// They are defined in host/convert_user.cpp. The conversions of the other
// extension argument types live beside the code that uses them
// (host/uuid_input.h, host/versions.h, ...).
#pragma once

#include <cstdint>

#include "host/conversion.h"
#include "host/r_api.h"

namespace morvi::host {

struct Count {
  // The frame reads a count's value, before converting it, to tell a large
  // call (host/frame.h, is_large_call).
  static constexpr bool kSizesCall = true;
  std::int32_t value = 0;
};
struct Flag {
  bool value = false;
  int arg = -1;  // the routine's argument (the frame sets it)
};

Conversion<Count> convert_user_count(SEXP object);
Conversion<Flag> convert_user_flag(SEXP object);

// The conversion of an argument is chosen by the native type its routine
// declares for it.
inline Conversion<Count> convert(SEXP object, Count*) { return convert_user_count(object); }
inline Conversion<Flag> convert(SEXP object, Flag*) { return convert_user_flag(object); }

}  // namespace morvi::host
