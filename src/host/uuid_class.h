// The `morvi_uuid` vector class on the native side: its record of three
// double fields (layout in uuid/packed.h: hi = bytes 0-5,
// mid = bytes 6-11, lo = bytes 12-15, each the big-endian integer of its
// bytes; a missing UUID has all three NA). The record is read back by the
// UUID argument conversion (host/uuid_input.h), like text and bytes.
#pragma once

#include "host/r_api.h"
#include "host/uuid_input.h"
#include "uuid/uuid.h"

namespace morvi::host {

// The record's three fields (hi, mid, lo) of every UUID of `x`, NA for a
// missing one; an element that is no UUID is refused (as the inspectors
// refuse it). The R function sets the class.
SEXP uuid_fields_of(const UuidInput& x);

}  // namespace morvi::host
