/*
 * Turns the time held in a UUID's bytes into seconds since the Unix epoch, refusing values whose
 * variant or version has no time handled here, except in the ULID reading, which checks neither.
 */
#include "inspect/timestamp.h"

#include "uuid/time_based.h"
#include "uuid/time_control.h"
#include "uuid/time_grid.h"

namespace morvi {

double seconds_of_unix_ticks(std::int64_t ticks) noexcept {
  return nearest_seconds(ticks, 10000000);
}

std::optional<double> timestamp_seconds(const UuidBytes& value) noexcept {
  // The top two bits must be 10: 0xbf masks to 0x80 and passes, 0xc0 stays 0xc0 and is refused.
  if ((value[8] & 0xc0) != 0x80) return std::nullopt;
  switch (value[6] >> 4) {
    case 1:
      // The cast to signed comes before the subtraction, so a time before 1970 goes negative
      // instead of wrapping.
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

std::optional<double> timestamp_seconds_with_fraction(const UuidBytes& value) noexcept {
  if ((value[8] & 0xc0) != 0x80 || (value[6] >> 4) != 7) return timestamp_seconds(value);
  const V7Stamp stamp = stamp_of_v7(value);
  // Drops the counter's low 30 bits; what remains must fit in kV7FractionBits, or the OR would
  // corrupt the milliseconds.
  return seconds_of_count(static_cast<std::int64_t>((stamp.millis << kV7FractionBits) | (stamp.counter >> 30)),
                          kV7StepsPerSecond);
}

double ulid_seconds(const UuidBytes& value) noexcept {
  // The same 48 bits as version 7's millisecond, read back as version 7's.
  return seconds_of_count(static_cast<std::int64_t>(stamp_of_v7(value).millis), 1000);
}

}  // namespace morvi
