#include "uuid/time_grid.h"

#include <charconv>
#include <cmath>

namespace morvi {

namespace {

int bit_length(std::uint64_t value) noexcept {
  int bits = 0;
  for (; value != 0; value >>= 1) ++bits;
  return bits;
}

// An unsigned integer of three 32-bit limbs, least significant first: wide
// enough for a 17-digit decimal significand times per_second (below 2^81).
struct Wide {
  std::uint32_t limb[3] = {0, 0, 0};

  // value * factor, exactly.
  static Wide product(std::uint64_t value, std::uint32_t factor) noexcept {
    Wide w;
    const std::uint64_t low = (value & 0xffffffffu) * factor;
    const std::uint64_t high = (value >> 32) * factor + (low >> 32);
    w.limb[0] = static_cast<std::uint32_t>(low);
    w.limb[1] = static_cast<std::uint32_t>(high);
    w.limb[2] = static_cast<std::uint32_t>(high >> 32);
    return w;
  }

  bool is_zero() const noexcept { return (limb[0] | limb[1] | limb[2]) == 0; }

  // Divides by `divisor` in place and returns the remainder.
  std::uint32_t divide(std::uint32_t divisor) noexcept {
    std::uint64_t rest = 0;
    for (int k = 2; k >= 0; --k) {
      const std::uint64_t part = (rest << 32) | limb[k];
      limb[k] = static_cast<std::uint32_t>(part / divisor);
      rest = part % divisor;
    }
    return static_cast<std::uint32_t>(rest);
  }

  // The value, when it is below 2^64 (the callers' bounds make it so).
  std::uint64_t value() const noexcept { return (std::uint64_t{limb[1]} << 32) | limb[0]; }
};

// The shortest decimal of a finite, non-negative double as significand *
// 10^exponent, the significand below 10^17.
struct Decimal {
  std::uint64_t significand = 0;
  int exponent = 0;
};

Decimal shortest_decimal(double magnitude) noexcept {
  // Scientific form: d[.ddd]e[+-]xx, at most 17 digits and a 3-digit exponent.
  char text[32];
  const std::to_chars_result written =
      std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific);
  Decimal d;
  int digits_after_point = 0;
  bool after_point = false;
  const char* p = text;
  for (; p != written.ptr && *p != 'e'; ++p) {
    if (*p == '.') {
      after_point = true;
      continue;
    }
    d.significand = d.significand * 10 + static_cast<std::uint64_t>(*p - '0');
    if (after_point) ++digits_after_point;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), written.ptr, exponent);
  d.exponent = exponent - digits_after_point;
  return d;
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

std::optional<std::int64_t> detail::floor_count_of_shortest_decimal(double seconds,
                                                                    std::uint32_t per_second) noexcept {
  if (!(std::fabs(seconds) < 0x1p39)) return std::nullopt;
  const Decimal d = shortest_decimal(std::fabs(seconds));
  // Below 2^39 s the count stays below 2^63 at 10^7 per second.
  std::uint64_t count = 0;
  bool exact = true;
  if (d.exponent >= 0) {
    std::uint64_t whole = d.significand;  // the decimal is a whole number below 2^39
    for (int k = 0; k < d.exponent; ++k) whole *= 10;
    count = whole * per_second;
  } else {
    Wide scaled = Wide::product(d.significand, per_second);
    // Dividing a nonzero value down to zero leaves a remainder on the way,
    // so stopping at zero keeps `exact` right.
    for (int k = 0; k < -d.exponent && !scaled.is_zero(); ++k) {
      if (scaled.divide(10) != 0) exact = false;
    }
    count = scaled.value();
  }
  const auto magnitude = static_cast<std::int64_t>(count);
  if (!std::signbit(seconds) || (count == 0 && exact)) return magnitude;
  return exact ? -magnitude : -magnitude - 1;
}

double seconds_of_count(std::int64_t count, std::uint32_t per_second) noexcept {
  const double nearest = nearest_seconds(count, per_second);
  const std::optional<std::int64_t> back = floor_count(nearest, per_second);
  if (!back || *back == count) return nearest;
  const double adjacent = std::nextafter(nearest, *back < count ? INFINITY : -INFINITY);
  const std::optional<std::int64_t> there = floor_count(adjacent, per_second);
  return there && *there == count ? adjacent : nearest;
}

}  // namespace morvi
