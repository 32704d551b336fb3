// The conversions of host/convert.h: Count and Flag of the extension routines.
#include "host/convert.h"

#include <cmath>

#include "host/protect.h"
#include "host/failures.h"

namespace morvi::host {

Conversion<Count> convert_user_count(SEXP object) {
  // Read (under protection for an ALTREP vector), decide outside.
  enum class Shape { kOther, kInteger, kDouble } shape = Shape::kOther;
  double x = 0;
  read_argument(object, [&] {
    // A factor is an INTSXP with a class, so OBJECT turns it away. The type is tested before
    // XLENGTH, which is meant for vectors only.
    if (OBJECT(object) || (TYPEOF(object) != INTSXP && TYPEOF(object) != REALSXP) ||
        XLENGTH(object) != 1) {
      return;
    }
    if (TYPEOF(object) == INTSXP) {
      const int value = INTEGER_ELT(object, 0);
      if (value == NA_INTEGER) return;
      shape = Shape::kInteger;
      x = value;
    } else if (TYPEOF(object) == REALSXP) {
      shape = Shape::kDouble;
      x = REAL_ELT(object, 0);
    }
  });
  // Infinity equals its own trunc and passes here, so it ends as count_too_large, while
  // 2147483647.5 is refused here as not_a_count.
  if (shape == Shape::kOther || std::isnan(x) || x < 0 || x != std::trunc(x)) {
    fail_not_a_count();
  }
  if (x > 2147483647.0) fail_count_too_large();
  return Count{static_cast<std::int32_t>(x)};
}

Conversion<Flag> convert_user_flag(SEXP object) {
  // A wrong type, class or length leaves NA_LOGICAL in place, so one test after the read refuses
  // these and a real NA alike.
  int value = NA_LOGICAL;
  read_argument(object, [&] {
    if (TYPEOF(object) == LGLSXP && !OBJECT(object) && XLENGTH(object) == 1) {
      value = LOGICAL_ELT(object, 0);
    }
  });
  if (value == NA_LOGICAL) fail_not_a_flag();
  return Flag{value != 0};
}

}  // namespace morvi::host
