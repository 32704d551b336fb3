// sort(), order(), xtfrm() and match() of the `morvi_uuid` vector, over any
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

// Dense ranks (1 for the smallest UUID, equal UUIDs equal ranks), NA for a
// missing one: xtfrm() for order(), rank() and friends.
SEXP uuid_ranks(const UuidInput& x);

// Integer codes under which base match() of two UUID vectors gives the right
// positions, as a list (codes of x, codes of table): the code of an element
// is the 1-based position of its first occurrence in `table` (NA matches NA),
// 0 where it is absent. The codes of `table` are then the positions of first
// occurrences, so match(codes of x, codes of table) is match(x, table).
SEXP uuid_match_codes(const UuidInput& x, const UuidInput& table);

}  // namespace morvi::host
