/*
 * Turns UUID bytes into lower-case hex, high nibble first; the canonical form calls the plain hex
 * writer once per group and puts the hyphens between.
 */
#include "uuid/uuid.h"

namespace morvi {

namespace {
constexpr char kHexDigits[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                 '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
}  // namespace

void format_hex(const std::uint8_t* bytes, std::size_t count, char* out) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    *out++ = kHexDigits[bytes[i] >> 4];
    *out++ = kHexDigits[bytes[i] & 0x0f];
  }
}

void format_canonical(const UuidBytes& value, char* out) noexcept {
  const std::uint8_t* b = value.data();
  format_hex(b, 4, out);
  out[8] = '-';
  format_hex(b + 4, 2, out + 9);
  out[13] = '-';
  format_hex(b + 6, 2, out + 14);
  out[18] = '-';
  format_hex(b + 8, 2, out + 19);
  out[23] = '-';
  // Byte 10 lands at 2 * 10 digits plus 4 hyphens, 24; its 12 digits end at out[35].
  format_hex(b + 10, 6, out + 24);
}

}  // namespace morvi
