// Exact conversions between seconds as doubles and whole counts of a fixed
// fraction of a second (milliseconds, 1/4096 ms steps, 100 ns ticks), with
// one rounding or none, never from a rounded product.
#pragma once

#include <cmath>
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
// 1 <= per_second <= 10^7. Defined below.
inline std::optional<std::int64_t> floor_count(double seconds, std::uint32_t per_second) noexcept;

namespace detail {

// floor_count by the shortest decimal itself, for any time.
std::optional<std::int64_t> floor_count_of_shortest_decimal(double seconds, std::uint32_t per_second) noexcept;

constexpr bool power_of_ten(std::uint32_t value) noexcept {
  for (; value % 10 == 0; value /= 10) {
  }
  return value == 1;
}

// The count of a time at or after 0 on a grid of a power of ten per second
// (1000, 10^7), where the grid is coarser than the doubles: several doubles
// per grid step, so the reals that read back as `seconds` hold at most one
// grid point. Where they hold one, that point is the shortest decimal of
// `seconds` (every decimal with as few digits is a grid point) and so gives
// the count; where they hold none, every one of them, the shortest decimal
// among them, floors to the floor of `seconds` itself. nullopt where the
// product lies on a whole count without being the grid point's own double:
// the decimal decides there.
inline std::optional<std::int64_t> floor_count_on_decimal_grid(double seconds, std::uint32_t per_second) noexcept {
  const double grid = static_cast<double>(per_second);
  const double product = seconds * grid;
  // A double's ulp is at most 2^-52 of it, so below 2^50 a grid step holds
  // four doubles at least and the product names the nearest count exactly.
  if (!(product < 0x1p50)) return std::nullopt;
  const double nearest = std::nearbyint(product);
  if (nearest / grid == seconds) return static_cast<std::int64_t>(nearest);
  // Off the grid: a product that is not a whole number lies on the same side
  // of every whole count as the exact one, which is within half its ulp.
  if (product != nearest) return static_cast<std::int64_t>(std::floor(product));
  return std::nullopt;
}

}  // namespace detail

// Inline, as the generators at given times take it per UUID: the grid's
// fast path here, the decimal itself out of line.
inline std::optional<std::int64_t> floor_count(double seconds, std::uint32_t per_second) noexcept {
  if (seconds > 0 && seconds < 0x1p39 && detail::power_of_ten(per_second)) {
    if (const std::optional<std::int64_t> fast = detail::floor_count_on_decimal_grid(seconds, per_second)) {
      return fast;
    }
  }
  return detail::floor_count_of_shortest_decimal(seconds, per_second);
}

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
