// The R shapes a routine's result takes beyond plain vectors: data frames of
// columns and times (POSIXct in UTC). Each is set in place on a result the
// routine made and has not yet returned.
#pragma once

#include <cstddef>

#include "host/r_api.h"

namespace morvi::host {

// `columns`, a list of columns of one length, as a data frame with numbered
// rows (R's compact row names); named `names[0..count)` when `names` is
// given, else keeping its names; each column classed `column_class` when
// that is given. Call outside a region.
SEXP as_data_frame(SEXP columns, const char* const* names, std::size_t count,
                   const char* column_class);

// `seconds`, a double vector, as POSIXct times in UTC. Call outside a region.
SEXP as_utc_times(SEXP seconds);

}  // namespace morvi::host
