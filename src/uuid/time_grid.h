// Exact conversions between seconds as doubles and whole counts of a fixed
// fraction of a second (milliseconds, 1/4096 ms steps, 100 ns ticks), with
// one rounding or none, never from a rounded product.
#pragma once

#include <cstdint>
#include <optional>

namespace morvi {

// The double nearest to count / per_second (ties to even), for any 64-bit
// count and 4 <= per_second <= 10^7.
double nearest_seconds(std::uint64_t count, std::uint32_t per_second) noexcept;

// The same for a signed count: nearest to count / per_second, its sign kept.
double nearest_seconds(std::int64_t count, std::uint32_t per_second) noexcept;

// The rule for given times: `seconds` stands for the shortest decimal that
// reads back as the same double (the digits of std::to_chars, which Python's
// repr also prints), and its count is that decimal times per_second, floored,
// in exact arithmetic. So a time written as a whole count in decimal (1.005
// at 1000 per second, 1767225600.123 at 10^7) has exactly that count, also
// where several counts share one double. Negative times floor away from
// zero. nullopt for NaN and for |seconds| >= 2^39 (past the year 19000).
// 1 <= per_second <= 10^7.
std::optional<std::int64_t> floor_count(double seconds, std::uint32_t per_second) noexcept;

// The time of a count as uuid_timestamp gives it back: a double that
// floor_count maps to `count` again, so a UUID made at a given time reads
// back as a time of the same count. That is the nearest double,
// nearest_seconds, or where its shortest decimal falls on the next count
// down or up, the adjacent double on the count's side, if that one maps to
// `count`; a count that no double maps to (several counts share one double)
// reads as the nearest double. Never decreases as `count` grows.
// |count| < 2^63 - 1, per_second as for floor_count.
double seconds_of_count(std::int64_t count, std::uint32_t per_second) noexcept;

}  // namespace morvi
