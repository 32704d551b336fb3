/*
 * Checks an R scalar into a whole-number seed, and opens a seeded scope with it or closes one by
 * depth.
 */
#include "host/seeds.h"

#include <cmath>
#include <vector>

#include "host/protect.h"
#include "host/result.h"
#include "uuid/abort.h"
#include "uuid/seeded.h"

namespace morvi::host {

Conversion<Seed> convert_seed(SEXP object) {
  double x = NAN;
  call_protected([&] {
    if (OBJECT(object) || Rf_xlength(object) != 1) return;
    if (TYPEOF(object) == REALSXP) x = REAL_ELT(object, 0);
    if (TYPEOF(object) == INTSXP && INTEGER_ELT(object, 0) != NA_INTEGER) x = INTEGER_ELT(object, 0);
  });
  // The negated comparison also catches NaN, which x keeps for a wrong type or length, a class or
  // an integer NA.
  if (!(std::fabs(x) <= 0x1p53) || x != std::trunc(x)) throw Failure{kFailureSeed};
  return Seed{static_cast<std::int64_t>(x)};
}

SEXP open_seed(Seed seed) { return build_integer(std::vector<std::int32_t>{open_seed_scope(seed.value)}); }

SEXP close_seed(Count depth) {
  close_seed_scope(depth.value);
  return R_NilValue;
}

}  // namespace morvi::host
