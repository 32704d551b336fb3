// The creation time that a version 1, 6 or 7 UUID carries, as seconds since
// 1970-01-01T00:00:00Z.
#pragma once

#include <cstdint>
#include <optional>

#include "uuid/uuid.h"

namespace morvi {

// 100 ns intervals from 1582-10-15T00:00:00Z to 1970-01-01T00:00:00Z.
inline constexpr std::int64_t kGregorianUnixTicks = 0x01B21DD213814000;

// The time of a tick count since 1970 (seconds_of_count in time_grid.h: the
// nearest double to ticks / 10^7, or its neighbour where that one holds the
// tick under the rule for given times), for any tick count that a 60-bit
// Gregorian field can hold, negative included. The shift to 1970 is done on
// the integer count, before any rounding.
double seconds_of_unix_ticks(std::int64_t ticks) noexcept;

// The time of a UUID of the RFC 9562 variant and version 1, 6 (of its 100 ns
// count) or 7 (of its millisecond), each by seconds_of_count, so that a UUID
// made at a given time reads back as a time that the rule maps to the same
// count;
// nullopt for any other version or variant, whose bits have no time layout.
std::optional<double> timestamp_seconds(const UuidBytes& value) noexcept;

// As timestamp_seconds, but a version 7 UUID gives the time of its step:
// its millisecond plus the fraction its 12 bits after the millisecond hold in
// 1/4096 ms (RFC 9562 section 6.2 method 3), whatever made those bits, by
// seconds_of_count. (The nearest double alone reads back a step lower under
// the rule for about a third of the steps made at given times.)
std::optional<double> timestamp_seconds_with_fraction(const UuidBytes& value) noexcept;

// The time of a ULID: the millisecond in its first 48 bits, read back as a
// version 7 millisecond is, whatever its other bits hold (a ULID has no
// version or variant).
double ulid_seconds(const UuidBytes& value) noexcept;

}  // namespace morvi
