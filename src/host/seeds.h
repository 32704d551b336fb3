// The seeded scopes as the R functions open and close them (uuid/seeded.h).
#pragma once

#include <cstdint>

#include "host/convert.h"
#include "host/r_api.h"

namespace morvi::host {

inline constexpr const char* kFailureSeed = "seed";  // worded in R/errors.R

// A seed: a single whole number from -2^53 to 2^53, an integer or a double
// without a class. Anything else is the Failure kFailureSeed.
struct Seed {
  std::int64_t value = 0;
};
Conversion<Seed> convert_seed(SEXP object);
inline Conversion<Seed> convert(SEXP object, Seed*) { return convert_seed(object); }

// Opens a scope and returns its depth as an integer scalar.
SEXP open_seed(Seed seed);

// Closes the scope of that depth and those inside it; returns NULL.
SEXP close_seed(Count depth);

}  // namespace morvi::host
