// sort(), order() and xtfrm() of the `morvi_uuid` vector, over any
// UUID argument (host/uuid_input.h), by the bytes (uuid/order.h).
#pragma once

#include "host/r_api.h"
#include "host/uuid_input.h"

namespace morvi::host {

// Where order() puts missing UUIDs.
enum class MissingPlace { kDrop = 0, kFirst = 1, kLast = 2 };

// The 1-based permutation that sorts `x` by its bytes, ascending or
// descending, ties in their original order; missing elements dropped or put
// first or last, in their original order.
SEXP uuid_order(const UuidInput& x, bool decreasing, MissingPlace missing);

// The morvi_uuid vector `x` sorted as uuid_order() orders it, its strings
// carried over as they are, without names; missing elements dropped or put
// first or last. Only for a morvi_uuid vector (an abort for any other input).
SEXP uuid_sorted(const UuidInput& x, bool decreasing, MissingPlace missing);

// Dense ranks (1 for the smallest UUID, equal UUIDs equal ranks), NA for a
// missing one: xtfrm() for order(), rank() and friends.
SEXP uuid_ranks(const UuidInput& x);

}  // namespace morvi::host
