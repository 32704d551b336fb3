// The `morvi_uuid` vector class on the native side: a character vector of
// canonical text (lower case, hyphenated, uuid/text.h), NA for a missing
// UUID, classed c("morvi_uuid", "vctrs_vctr", "character"). Its text is
// read back by the UUID argument conversion (host/uuid_input.h), which
// decodes canonical text only, so a vector whose text a base function
// rewrote is refused, never misread.
#pragma once

#include "host/r_api.h"
#include "host/uuid_input.h"
#include "uuid/uuid.h"

namespace morvi::host {

// The morvi_uuid vector of every UUID of `x`, NA for a missing one; an
// element that is no UUID is refused (as the inspectors refuse it). Text
// that is canonical already is kept, string for string, in one pass of the
// canonical decoder; a morvi_uuid vector whose text is not canonical is read
// again as text in any form.
SEXP uuid_vector_of(UuidInput x);

// The argument of as_uuid(): what UuidInput reads, or a vector of the
// `uuid` package's class "UUID", complex numbers that each hold a UUID's 16
// bytes in order (NA_complex_, bit for bit, is a missing UUID).
struct UuidSource {
  UuidInput input;
  SEXP complex = nullptr;  // the "UUID" vector, when it is one
};
Conversion<UuidSource> convert_uuid_source(SEXP object, int arg);
inline Conversion<UuidSource> convert(SEXP object, UuidSource*, ArgIndex index) {
  return convert_uuid_source(object, index.value);
}

// The morvi_uuid vector of a "UUID" vector, read a chunk at a time.
SEXP uuid_vector_of_complex(SEXP complex);

}  // namespace morvi::host
