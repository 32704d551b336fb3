// The seeded scopes as the R functions open and close them (uuid/seeded.h):
// the seed's conversion. The routine bodies are in routines.cpp, listed in
// routines.h.
#pragma once

#include <cmath>
#include <limits>
#include <cstdint>

#include "host/arguments.h"
#include "host/protect.h"
#include "host/r_api.h"
#include "host/failures.h"

namespace morvi::host {

// A seed: a single whole number from -2^53 to 2^53, an integer or a double
// without a class. Anything else is the failure not_a_seed.
struct Seed {
  std::int64_t value = 0;
};

inline Conversion<Seed> convert(SEXP object, Seed*) {
  double x = std::numeric_limits<double>::quiet_NaN();
  call_protected([&] {
    if (OBJECT(object) || Rf_xlength(object) != 1) return;
    if (TYPEOF(object) == REALSXP) x = REAL_ELT(object, 0);
    if (TYPEOF(object) == INTSXP && INTEGER_ELT(object, 0) != NA_INTEGER) x = INTEGER_ELT(object, 0);
  });
  if (!(std::fabs(x) <= 0x1p53) || x != std::trunc(x)) fail_not_a_seed();
  return Seed{static_cast<std::int64_t>(x)};
}

}  // namespace morvi::host
