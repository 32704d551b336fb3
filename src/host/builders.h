// The builders of results from values a routine holds already: UUIDs as text,
// raw vectors or field columns, and logical, integer and string vectors. Each
// allocates under the host lock and unwind protection (host/protect.h) and
// returns the result unprotected, as .Call expects. The UUID builders are thin
// layers over UuidWriter (host/result.h), which host/result.cpp implements
// them with; this header names only the value, so that the fixed routines'
// room (host/fixed/) reaches no extension code through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/r_api.h"
#include "uuid/uuid.h"

namespace morvi::host {

// A character vector of canonical texts, or with `as_raw` a list of raw
// vectors of length 16. No attributes.
SEXP build_uuid_result(const std::vector<UuidBytes>& values, bool as_raw);

// A list of `count` raw vectors of length 16, values[0..count). No attributes.
SEXP build_raw_list(const UuidBytes* values, std::size_t count);

// One raw vector of length 16 (nil and max with `as_raw`).
SEXP make_raw_vector(const UuidBytes& value);

// A character vector holding one canonical text.
SEXP build_canonical_scalar(const UuidBytes& value);

SEXP build_logical(const std::vector<std::uint8_t>& flags);

// Copied unchanged: INT32_MIN is R's integer NA.
SEXP build_integer(const std::vector<std::int32_t>& values);

// The named list of the nine field columns (inspect/fields.h).
SEXP build_fields(const std::vector<UuidBytes>& values);

// A character vector of length 1 holding `text`, marked UTF-8.
SEXP build_string_scalar(std::string_view text);

}  // namespace morvi::host
