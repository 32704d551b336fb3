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
// that is canonical already is kept, string for string.
SEXP uuid_vector_of(const UuidInput& x);

// TRUE when every element of `x` is canonical text or NA (so that R may
// class the vector as it is), else FALSE.
SEXP uuid_text_is_canonical(const UuidInput& x);

}  // namespace morvi::host
