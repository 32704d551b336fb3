#include "host/timestamps.h"

#include <optional>

#include "host/held_vector.h"
#include "host/protect.h"
#include "inspect/timestamp.h"

namespace morvi::host {

SEXP timestamps(const UuidInput& x, bool fraction, bool ulid) {
  HeldVector result(REALSXP, x.size());
  double* out = nullptr;
  call_protected([&] { out = REAL(result.get()); });
  // Text that is no UUID has no time, as in uuid_version(); bytes that are
  // not 16 long are refused, as there.
  const bool bytes = x.is_bytes();
  x.for_each([&](std::size_t i, const UuidItem& item) {
    std::optional<double> seconds;
    if (item.state == UuidState::kValue) {
      seconds = ulid       ? ulid_seconds(item.value)
                : fraction ? timestamp_seconds_with_fraction(item.value)
                           : timestamp_seconds(item.value);
    } else if (item.state == UuidState::kInvalid && bytes) {
      x.refuse(i, item);
    }
    out[i] = seconds ? *seconds : NA_REAL;
  });
  return result.finish(x);
}

}  // namespace morvi::host
