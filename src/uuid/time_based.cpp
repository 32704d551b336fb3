#include "uuid/time_based.h"

#include <cmath>
#include <limits>

#include "uuid/time_grid.h"

namespace morvi {

namespace {

constexpr std::uint8_t byte_of(std::uint64_t value, int shift) {
  return static_cast<std::uint8_t>(value >> shift);
}

// Where the tick count goes in bytes 0 to 7: byte k is ticks >> shift[k],
// and the version takes the high nibble of byte 6.
struct GregorianLayout {
  int shift[8];
  std::uint8_t version;
};

// RFC 9562 section 5.1: time_low, time_mid, then time_high under the version.
constexpr GregorianLayout kVersion1Layout{{24, 16, 8, 0, 40, 32, 56, 48}, 0x10};
// RFC 9562 section 5.6: the 48 high bits first, then the 12 low bits under
// the version.
constexpr GregorianLayout kVersion6Layout{{52, 44, 36, 28, 20, 12, 8, 0}, 0x60};

std::uint64_t ticks_of(const UuidBytes& value, const GregorianLayout& layout) {
  std::uint64_t ticks = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    const std::uint8_t byte = k == 6 ? value[6] & 0x0f : value[k];
    ticks |= std::uint64_t{byte} << layout.shift[k];
  }
  return ticks;
}

UuidBytes relayout(const UuidBytes& value, const GregorianLayout& from,
                   const GregorianLayout& to) {
  UuidBytes out = value;
  const std::uint64_t ticks = ticks_of(value, from);
  for (std::size_t k = 0; k < 8; ++k) out[k] = byte_of(ticks, to.shift[k]);
  out[6] = static_cast<std::uint8_t>(to.version | (out[6] & 0x0f));
  return out;
}

}  // namespace

std::uint64_t ticks_of_v1(const UuidBytes& value) noexcept {
  return ticks_of(value, kVersion1Layout);
}

std::uint64_t ticks_of_v6(const UuidBytes& value) noexcept {
  return ticks_of(value, kVersion6Layout);
}

UuidBytes v1_to_v6(const UuidBytes& value) noexcept {
  return relayout(value, kVersion1Layout, kVersion6Layout);
}

UuidBytes v6_to_v1(const UuidBytes& value) noexcept {
  return relayout(value, kVersion6Layout, kVersion1Layout);
}

std::uint16_t next_clock_sequence(ClockSequenceState& state) noexcept {
  return static_cast<std::uint16_t>(state.counter.fetch_add(1) & 0x3fff);
}

UuidBytes v7_lower_bound(std::uint64_t millis) noexcept {
  const std::uint8_t zeros[16] = {};
  return layout_v7(millis, 0, zeros);
}

UuidBytes v7_upper_bound(std::uint64_t millis) noexcept {
  std::uint8_t ones[16];
  for (std::uint8_t& b : ones) b = 0xff;
  return layout_v7(millis, kV7CounterMax, ones);
}

}  // namespace morvi
