// The `morvi_uuid` vector class on the native side: a character vector of
// canonical text (lower case, hyphenated, uuid/text.h), NA for a missing
// UUID, classed c("morvi_uuid", "vctrs_vctr", "character"). Its text is
// read back by the UUID argument conversion (host/uuid_input.h), which
// decodes canonical text only, so a vector whose text a base function
// rewrote is refused, never misread.
#pragma once

#include "host/arguments.h"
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

// The morvi_uuid vector of a "UUID" vector, read a chunk at a time.
SEXP uuid_vector_of_complex(SEXP complex);

}  // namespace morvi::host
