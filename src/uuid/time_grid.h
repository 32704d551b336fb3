// Exact conversions between seconds as doubles and whole counts of a fixed
// fraction of a second (milliseconds, 1/4096 ms steps, 100 ns ticks), with
// one rounding or none, never from a rounded product.
#pragma once

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// 5^k, with k the number of factors of ten in per_second, and its bit
// length: per_second = 2^k * 5^k.
struct DecimalGridFactors {
  double two_power;     // 2^k
  double five_power;    // 5^k
  int five_bits;        // bits of 5^k
};

constexpr DecimalGridFactors decimal_grid_factors(std::uint32_t per_second) noexcept {
  DecimalGridFactors f{1.0, 1.0, 0};
  std::uint64_t five = 1;
  for (; per_second % 10 == 0; per_second /= 10) {
    f.two_power *= 2;
    five *= 5;
  }
  f.five_power = static_cast<double>(five);
  for (; five != 0; five >>= 1) ++f.five_bits;
  return f;
}

inline std::uint64_t bits_of(double value) noexcept {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double double_of(std::uint64_t bits) noexcept {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The count of a time on a grid of a power of ten G = 2^k 5^k per second
// (1000, 10^7), where the grid is coarser than the doubles, with no call and
// no division; nullopt where it cannot tell, and the decimal decides.
//
// Why it gives the count of the shortest decimal, for 1 <= s < 2^39 not a
// power of two and p = fl(G s) < 2^50 (u is the spacing of the doubles at s,
// equal on both sides of s as s is no power of two; u <= 1):
// - Several doubles per grid step (G u < 1/4 from p < 2^50), so the reals
//   that read back as s hold at most one grid point. Where they hold one,
//   m / G, the shortest decimal is m / G (every decimal with as few digits is
//   a grid point) and the count is m; where they hold none, every such real,
//   the shortest decimal among them, floors to floor(G s), and that is
//   floor(p) unless p is a whole number (p's rounding never crosses a whole
//   number, which is a double).
// - The only grid point that can read back as s is m = floor(p + 1/2):
//   it must lie within G u / 2 of G s, p within G u / 2 of G s as well (its
//   spacing is at most 2 G u), and G u < 1/4. p + 1/2 is exact: p < 2^50.
// - e = G s - m is exact: G s = (2^k s) 5^k; 2^k s is exact, its low
//   five_bits bits split off (lo) leave hi, with hi 5^k and lo 5^k exact
//   products; hi 5^k - m is exact by Sterbenz's lemma (both are within a
//   factor of two of each other), and so is adding lo 5^k, as the sum, an
//   integer multiple of u below 2^53 u in magnitude, is a double.
// - m / G reads back as s exactly when |e| / G < u / 2 (a tie needs m / G
//   to be an odd multiple of u / 2, which a dyadic m / G = j / 2^k is only
//   for s >= 2^(53 - k), where p >= 2^53). Then the count is m.
// - Else no grid point reads back as s: the count is floor(p) if p is not
//   a whole number; if it is, the decimal decides (nullopt).
// What grid_count gives where it cannot tell: no count is this.
inline constexpr std::int64_t kNoGridCount = INT64_MIN;

// `f` is decimal_grid_factors(per_second), which callers with a constant grid
// have computed at compile time. A plain integer, kNoGridCount for none, so
// that a loop over times keeps it in a register (a std::optional that two
// paths fill goes through memory).
inline std::int64_t grid_count(double seconds, std::uint32_t per_second, const DecimalGridFactors& f) noexcept {
  constexpr std::uint64_t kFraction = (std::uint64_t{1} << 52) - 1;
  const std::uint64_t bits = bits_of(seconds);
  if (!(seconds >= 1.0 && seconds < 0x1p39) || (bits & kFraction) == 0) return kNoGridCount;
  const double product = seconds * static_cast<double>(per_second);
  if (!(product < 0x1p50)) return kNoGridCount;
  const auto m = static_cast<std::int64_t>(product + 0.5);
  const double scaled = seconds * f.two_power;
  const std::uint64_t low_mask = (std::uint64_t{1} << f.five_bits) - 1;
  const double hi = double_of(bits_of(scaled) & ~low_mask);
  const double lo = scaled - hi;
  const double error = (hi * f.five_power - static_cast<double>(m)) + lo * f.five_power;
  // u, the spacing at s: 2^(exponent - 52), and half of it times G.
  const double spacing = double_of((bits & ~kFraction) - (std::uint64_t{52} << 52));
  if (std::fabs(error) < 0.5 * static_cast<double>(per_second) * spacing) return m;
  if (product != static_cast<double>(m)) return static_cast<std::int64_t>(product);
  return kNoGridCount;
}

// grid_count as an optional, with the grid's factors found here.
inline std::optional<std::int64_t> floor_count_on_decimal_grid(double seconds, std::uint32_t per_second) noexcept {
  const std::int64_t count = grid_count(seconds, per_second, decimal_grid_factors(per_second));
  if (count == kNoGridCount) return std::nullopt;
  return count;
}

}  // namespace detail

// Inline: the grid's fast path here, the decimal itself out of line.
inline std::optional<std::int64_t> floor_count(double seconds, std::uint32_t per_second) noexcept {
  if (detail::power_of_ten(per_second)) {
    if (const std::optional<std::int64_t> fast = detail::floor_count_on_decimal_grid(seconds, per_second)) {
      return fast;
    }
  }
  return detail::floor_count_of_shortest_decimal(seconds, per_second);
}

// floor_count(seconds, PerSecond) for a power of ten known at compile time,
// the grid's factors with it, as the generators at given times take it per
// UUID: `none` where floor_count gives nullopt.
template <std::uint32_t PerSecond>
inline std::int64_t floor_count_on_grid(double seconds, std::int64_t none) noexcept {
  static_assert(detail::power_of_ten(PerSecond), "a power of ten per second");
  static constexpr detail::DecimalGridFactors kFactors = detail::decimal_grid_factors(PerSecond);
  const std::int64_t fast = detail::grid_count(seconds, PerSecond, kFactors);
  if (fast != detail::kNoGridCount) [[likely]] return fast;
  const std::optional<std::int64_t> slow = detail::floor_count_of_shortest_decimal(seconds, PerSecond);
  return slow ? *slow : none;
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
