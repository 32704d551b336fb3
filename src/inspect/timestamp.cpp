#include "inspect/timestamp.h"

#include <cmath>

#include "uuid/time_based.h"

namespace morvi {

double seconds_of_unix_ticks(std::int64_t ticks) noexcept {
  const bool negative = ticks < 0;
  const std::uint64_t magnitude =
      negative ? std::uint64_t{0} - static_cast<std::uint64_t>(ticks) : static_cast<std::uint64_t>(ticks);
  double seconds;
  if (magnitude <= (std::uint64_t{1} << 53)) {
    // Both operands are exact doubles, and IEEE division rounds once.
    seconds = static_cast<double>(magnitude) / 1e7;
  } else {
    // From 2^53 ticks on the count itself does not fit a double. Form the
    // quotient in fixed point with 26 bits below the point, exactly:
    // whole * 2^26 + floor(rest * 2^26 / 10^7), below 2^63 since the count
    // has 60 bits; whatever is cut off sets the lowest bit ("round to odd").
    // The quotient is at least 2^29, so the conversion to double drops three
    // or more low bits and that sticky bit decides ties and near-ties as
    // the exact remainder would. The scaling by 2^-26 is exact.
    const std::uint64_t whole = magnitude / 10000000;
    const std::uint64_t rest = magnitude % 10000000;
    const std::uint64_t scaled_rest = rest << 26;  // below 2^50
    std::uint64_t fixed = (whole << 26) + scaled_rest / 10000000;
    if (scaled_rest % 10000000 != 0) fixed |= 1;
    seconds = std::ldexp(static_cast<double>(fixed), -26);
  }
  return negative ? -seconds : seconds;
}

std::optional<double> timestamp_seconds(const UuidBytes& value) noexcept {
  if ((value[8] & 0xc0) != 0x80) return std::nullopt;
  switch (value[6] >> 4) {
    case 1:
      return seconds_of_unix_ticks(static_cast<std::int64_t>(ticks_of_v1(value)) -
                                   kGregorianUnixTicks);
    case 6:
      return seconds_of_unix_ticks(static_cast<std::int64_t>(ticks_of_v6(value)) -
                                   kGregorianUnixTicks);
    case 7:
      // Below 2^48, so exact; the division rounds once.
      return static_cast<double>(stamp_of_v7(value).millis) / 1000.0;
    default:
      return std::nullopt;
  }
}

}  // namespace morvi
