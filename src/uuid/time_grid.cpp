#include "uuid/time_grid.h"

#include <cmath>

namespace morvi {

namespace {

int bit_length(std::uint64_t value) noexcept {
  int bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// floor_count for 0 <= seconds < 2^39.
std::uint64_t floor_count_nonnegative(double seconds, std::uint32_t per_second) noexcept {
  const double whole = std::floor(seconds);
  const double fraction = seconds - whole;  // exact: it needs no bits that `seconds` lacks
  double part = std::floor(fraction * per_second);
  // The product may round up across an integer (never down: integers below
  // 2^53 are doubles); the fused product's remainder is exact in sign.
  if (std::fma(fraction, per_second, -part) < 0) part -= 1;
  // The exact floor: its own double is not after `seconds`, as rounding is
  // monotone and `seconds` is a double.
  std::uint64_t count = static_cast<std::uint64_t>(whole) * per_second + static_cast<std::uint64_t>(part);
  // Later counts may round to a double not after `seconds` as well: gallop
  // up, then halve back, keeping nearest(count) <= seconds < nearest(count + step).
  std::uint64_t step = 1;
  while (nearest_seconds(count + step, per_second) <= seconds) {
    count += step;
    step <<= 1;
  }
  while (step > 1) {
    step >>= 1;
    if (nearest_seconds(count + step, per_second) <= seconds) count += step;
  }
  return count;
}

}  // namespace

double nearest_seconds(std::uint64_t count, std::uint32_t per_second) noexcept {
  // Both operands are exact doubles, and IEEE division rounds once.
  if (count <= (std::uint64_t{1} << 53)) return static_cast<double>(count) / per_second;
  // From 2^53 on the count itself does not fit a double. Form the quotient
  // in fixed point, exactly, with b bits below the point, so that it reaches
  // 2^61: whole * 2^b + floor(rest * 2^b / per_second); whatever is cut off
  // sets the lowest bit ("round to odd"). The conversion to double then drops
  // eight or more low bits and that sticky bit decides ties and near-ties as
  // the exact remainder would. The scaling by 2^-b is exact. whole is at
  // least 2^29, so b is at most 33 and rest * 2^b stays below 2^57.
  const std::uint64_t whole = count / per_second;
  const std::uint64_t rest = count % per_second;
  const int b = 62 - bit_length(whole);
  const std::uint64_t scaled_rest = rest << b;
  std::uint64_t fixed = (whole << b) + scaled_rest / per_second;
  if (scaled_rest % per_second != 0) fixed |= 1;
  return std::ldexp(static_cast<double>(fixed), -b);
}

double nearest_seconds(std::int64_t count, std::uint32_t per_second) noexcept {
  const std::uint64_t magnitude =
      count < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  const double seconds = nearest_seconds(magnitude, per_second);
  return count < 0 ? -seconds : seconds;
}

std::optional<std::int64_t> floor_count(double seconds, std::uint32_t per_second) noexcept {
  if (!(std::fabs(seconds) < 0x1p39)) return std::nullopt;
  if (seconds >= 0) return static_cast<std::int64_t>(floor_count_nonnegative(seconds, per_second));
  // For t < 0 the last count k with nearest(k) <= t is -(j + 1), where j is
  // the last count whose double lies below -t, that is, not after the
  // double just below -t.
  const double below = std::nextafter(-seconds, 0.0);
  return -static_cast<std::int64_t>(floor_count_nonnegative(below, per_second)) - 1;
}

}  // namespace morvi
