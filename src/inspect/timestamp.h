// The creation time that a version 1, 6 or 7 UUID carries, as seconds since
// 1970-01-01T00:00:00Z.
#pragma once

#include <cstdint>
#include <optional>

#include "uuid/uuid.h"

namespace morvi {

// 100 ns intervals from 1582-10-15T00:00:00Z to 1970-01-01T00:00:00Z.
inline constexpr std::int64_t kGregorianUnixTicks = 0x01B21DD213814000;

// The double nearest to ticks / 10^7 (ties to even), for any tick count
// since 1970 that a 60-bit Gregorian field can hold, negative included.
// The shift to 1970 is done on the integer count, before any rounding; the
// division then rounds once. The rule for given times (floor_count in
// time_grid.h) reads that double as the same tick wherever a given time
// has that tick, so it is also seconds_of_count's answer: where doubles lie
// less than a tick apart no decimal shorter than the tick's own is near
// enough to be the double's, and where they lie further apart the double
// above reads as a whole tick of its own, never this one.
double seconds_of_unix_ticks(std::int64_t ticks) noexcept;

// The time of a UUID of the RFC 9562 variant and version 1, 6 (the nearest
// double to its 100 ns count) or 7 (the nearest double to its millisecond,
// which the rule for given times reads as that millisecond again);
// nullopt for any other version or variant, whose bits have no time layout.
std::optional<double> timestamp_seconds(const UuidBytes& value) noexcept;

// As timestamp_seconds, but a version 7 UUID gives the time of its step:
// its millisecond plus the fraction its 12 bits after the millisecond hold in
// 1/4096 ms (RFC 9562 section 6.2 method 3), whatever made those bits, by
// seconds_of_count, so that it reads as the same step under the rule for
// given times. (The nearest double alone reads as the step below for about
// a third of the steps made at given times.)
std::optional<double> timestamp_seconds_with_fraction(const UuidBytes& value) noexcept;

// The time of a ULID: the millisecond in its first 48 bits, read back as a
// version 7 millisecond is, whatever its other bits hold (a ULID has no
// version or variant).
double ulid_seconds(const UuidBytes& value) noexcept;

}  // namespace morvi
