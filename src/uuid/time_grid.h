// Exact conversions between seconds as doubles and whole counts of a fixed
// fraction of a second (100 ns ticks, 1/4096 ms steps), with one rounding or
// none, never from a rounded product.
#pragma once

#include <cstdint>
#include <optional>

namespace morvi {

// The double nearest to count / per_second (ties to even), for any 64-bit
// count and 4 <= per_second <= 10^7.
double nearest_seconds(std::uint64_t count, std::uint32_t per_second) noexcept;

// The same for a signed count: nearest to count / per_second, its sign kept.
double nearest_seconds(std::int64_t count, std::uint32_t per_second) noexcept;

// The last count k whose own double, nearest_seconds(k, per_second), is not
// after `seconds`: the exact floor of seconds * per_second, or a little more
// where several counts share the double `seconds` (from about 2^26 s on for
// 100 ns ticks), so that a time that is a whole count keeps it and every
// time round-trips through its count to the double it came from when some
// count has that double. Negative times give negative counts. nullopt for
// NaN and for |seconds| >= 2^39 (past the year 19000). per_second as above.
std::optional<std::int64_t> floor_count(double seconds, std::uint32_t per_second) noexcept;

}  // namespace morvi
