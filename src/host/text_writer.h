// The writer of UUID text results: one text of a fixed length per value of a
// UUID argument, in any style or spelling.
#pragma once

#include <cstddef>

#include "host/r_api.h"
#include "host/uuid_input.h"
#include "uuid/uuid.h"

namespace morvi::host {

// Writes the text of one value: `length` bytes at `out`. `context` is the
// caller's, handed through.
using TextEncoder = void (*)(const void* context, const UuidBytes& value, char* out);

// Character: the `length` bytes that encode(context, value, out) writes for
// every value of `x`, NA for a missing element; an invalid element is
// refused. The result is allocated once and filled a chunk at a time, and
// keeps the names of `x`. `encode` runs outside R.
SEXP write_texts(const UuidInput& x, std::size_t length, TextEncoder encode, const void* context);

}  // namespace morvi::host
