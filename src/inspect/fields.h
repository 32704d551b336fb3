// The native parts of the field views: version, variant label and the nine
// field columns of RFC 9562 section 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "inspect/parse.h"
#include "uuid/uuid.h"

namespace morvi {

// The 4-bit version field (RFC 9562 section 4.2): the high nibble of byte 6,
// 0 to 15, reported as it stands with no check against known versions.
constexpr int version_of(const UuidBytes& value) noexcept { return value[6] >> 4; }

namespace detail {
// Indexed by the top three bits of byte 8 (RFC 9562 section 4.1, Table 1):
// 0xxx ncs, 10xx rfc4122, 110x microsoft, 111x future.
inline constexpr const char* kVariantLabels[8] = {"ncs",     "ncs",     "ncs",       "ncs",
                                                  "rfc4122", "rfc4122", "microsoft", "future"};
}  // namespace detail

// One of "ncs", "rfc4122", "microsoft" or "future", chosen by the top bits of
// byte 8 alone. The text is static and NUL-terminated.
constexpr const char* variant_label(std::uint8_t byte8) noexcept {
  return detail::kVariantLabels[byte8 >> 5];
}

// The nine columns of the field view, in result order.
inline constexpr std::size_t kFieldColumnCount = 9;
inline constexpr std::array<const char*, kFieldColumnCount> kFieldColumnNames = {
    "canonical",
    "version",
    "variant",
    "time_low",
    "time_mid",
    "time_hi_and_version",
    "clock_seq_hi_and_reserved",
    "clock_seq_low",
    "node"};

// A hex column is a slice of the canonical text: the octets exactly as they
// stand in the value, lower case, version and variant bits included.
struct HexColumn {
  std::size_t column;  // index into kFieldColumnNames
  std::size_t offset;  // first character in the canonical text
  std::size_t length;  // number of characters, 2 per octet
};

// The six hex columns, in result order (columns 3 to 8), cut from the groups
// of hyphenated text (inspect/parse.h); the fourth group holds two columns,
// a byte each.
inline constexpr std::array<HexColumn, 6> kHexColumns = {{
    {3, kHyphenatedGroups[0].offset, 2 * kHyphenatedGroups[0].bytes},  // time_low: bytes 0-3
    {4, kHyphenatedGroups[1].offset, 2 * kHyphenatedGroups[1].bytes},  // time_mid: bytes 4-5
    {5, kHyphenatedGroups[2].offset, 2 * kHyphenatedGroups[2].bytes},  // time_hi_and_version: 6-7
    {6, kHyphenatedGroups[3].offset, 2},      // clock_seq_hi_and_reserved: byte 8
    {7, kHyphenatedGroups[3].offset + 2, 2},  // clock_seq_low: byte 9
    {8, kHyphenatedGroups[4].offset, 2 * kHyphenatedGroups[4].bytes},  // node: bytes 10-15
}};

namespace detail {
// The slices name consecutive columns and cover the digits of every group in
// order, two per byte, each digit once.
constexpr bool hex_columns_tile_groups() {
  std::size_t c = 0;
  for (const TextGroup& group : kHyphenatedGroups) {
    std::size_t at = group.offset;
    const std::size_t end = group.offset + 2 * group.bytes;
    while (at < end) {
      if (c == kHexColumns.size() || kHexColumns[c].column != 3 + c || kHexColumns[c].offset != at) {
        return false;
      }
      at += kHexColumns[c++].length;
    }
    if (at != end) return false;
  }
  return c == kHexColumns.size();
}
static_assert(hex_columns_tile_groups());
}  // namespace detail

}  // namespace morvi
