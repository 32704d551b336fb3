// The times that versions 1, 6 and 7 and ULIDs hold.
#pragma once

#include "host/r_api.h"
#include "host/uuid_input.h"

namespace morvi::host {

// Seconds since 1970 of versions 1, 6 and 7 (inspect/timestamp.h), NA for
// every other element; bytes that are not 16 long are refused. With
// `fraction`, a version 7 time adds the fraction of its 12 bits after the
// millisecond. With `ulid`, every value is read as a ULID (ulid_seconds).
SEXP timestamps(const UuidInput& x, bool fraction, bool ulid = false);

}  // namespace morvi::host
