// 64-bit numbers as eight bytes, the first the most significant: the one
// place that loads and stores them for the texts, the parser and the
// generators' drawn bytes.
#pragma once

#include <cstdint>

namespace morvi {

// Written out byte by byte with constant shifts, which both compilers turn
// into one load or store and one byte swap (a loop stays a loop at -O2).
[[gnu::always_inline]] inline std::uint64_t load_big_endian(const std::uint8_t* p) noexcept {
  return (std::uint64_t{p[0]} << 56) | (std::uint64_t{p[1]} << 48) | (std::uint64_t{p[2]} << 40) |
         (std::uint64_t{p[3]} << 32) | (std::uint64_t{p[4]} << 24) | (std::uint64_t{p[5]} << 16) |
         (std::uint64_t{p[6]} << 8) | std::uint64_t{p[7]};
}

[[gnu::always_inline]] inline void store_big_endian(std::uint64_t x, std::uint8_t* out) noexcept {
  out[0] = static_cast<std::uint8_t>(x >> 56);
  out[1] = static_cast<std::uint8_t>(x >> 48);
  out[2] = static_cast<std::uint8_t>(x >> 40);
  out[3] = static_cast<std::uint8_t>(x >> 32);
  out[4] = static_cast<std::uint8_t>(x >> 24);
  out[5] = static_cast<std::uint8_t>(x >> 16);
  out[6] = static_cast<std::uint8_t>(x >> 8);
  out[7] = static_cast<std::uint8_t>(x);
}

}  // namespace morvi
