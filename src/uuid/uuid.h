// The UUID value and its one text form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvi {

// 16 bytes, byte 0 most significant: the big-endian field order of RFC 9562
// (time_low 0-3, time_mid 4-5, time_hi_and_version 6-7, clock_seq 8-9, node
// 10-15). Any 16 bytes are a value; version and variant are what generators
// write and inspection reads.
using UuidBytes = std::array<std::uint8_t, 16>;

inline constexpr UuidBytes kNilUuid{};
inline constexpr UuidBytes kMaxUuid{0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
                                    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// `value` with `version` in the high nibble of byte 6 and the RFC 9562
// variant (bits 10) in the top of byte 8; the other 122 bits are kept. This is
// all that versions 3, 5 and 8 do to the bits they are given (RFC 9562
// sections 5.3, 5.5, 5.8).
constexpr UuidBytes with_version(UuidBytes value, int version) {
  value[6] = static_cast<std::uint8_t>((value[6] & 0x0f) | (version << 4));
  value[8] = static_cast<std::uint8_t>((value[8] & 0x3f) | 0x80);
  return value;
}

// Length of the canonical text: 8-4-4-4-12 lower-case hex digits and 4 hyphens.
inline constexpr std::size_t kCanonicalLength = 36;

// Writes the canonical text of `value` into out[0..35]. No terminator.
void format_canonical(const UuidBytes& value, char* out) noexcept;

// Lower-case hex of `count` bytes starting at `bytes`, 2 digits per byte.
void format_hex(const std::uint8_t* bytes, std::size_t count, char* out) noexcept;

}  // namespace morvi
