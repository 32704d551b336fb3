// The `morvi_uuid` vector class on the native side: the builder of its
// record of three double fields (layout in uuid/packed.h: hi = bytes 0-5,
// mid = bytes 6-11, lo = bytes 12-15, each the big-endian integer of its
// bytes; a missing UUID has all three NA). The record is read back by the
// UUID argument conversion (host/uuid_input.h), like text and bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "host/r_api.h"
#include "host/uuid_input.h"
#include "uuid/uuid.h"

namespace morvi::host {

// The record's three fields as a named list (hi, mid, lo), NA where
// `missing` (when given) is set; the R function sets the class.
SEXP build_uuid_fields(const std::vector<UuidBytes>& values,
                       const std::vector<std::uint8_t>* missing = nullptr);

// The fields of every UUID of `x`, NA for a missing one; an element that is
// no UUID is refused (as the inspectors refuse it).
SEXP uuid_fields_of(const UuidInput& x);

}  // namespace morvi::host
