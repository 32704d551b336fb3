// The conversion between the layouts of versions 1 and 6 (version 8, which
// rewrites the same fields, is morvi_uuid_v8 in routines.cpp).
#pragma once

#include <string>

#include "host/r_api.h"
#include "host/result.h"
#include "host/uuid_input.h"

namespace morvi::host {

// The UUIDs in the other layout, in `form` (text keeps the names of `x`);
// NA stays. An element of another version or variant is the failure
// not_v1_uuid or not_v6_uuid. With `guid`, raw results are in the GUID
// order. `reading` tells the refusal's wording how `x` was read, "from
// byte_order" ("" for the hexadecimal forms and the RFC order).
SEXP convert_v1_to_v6(const UuidInput& x, OutForm form, bool guid = false,
                      const std::string& reading = {});
SEXP convert_v6_to_v1(const UuidInput& x, OutForm form, bool guid = false,
                      const std::string& reading = {});

}  // namespace morvi::host
