/*
 * Writes the text of a 16-byte UUID into the caller's buffer, without allocating. format_uuid
 * picks a digit table by case and a layout by style; three of the styles share put_hyphenated,
 * which like the simple form copies digit pairs through put_bytes. The tables are constant, so
 * calls share no mutable state.
 */
#include "uuid/text.h"

#include <cstdint>
#include <cstring>

namespace morvi {

namespace {

// The two digits of every byte value, in either case: one table load per byte.
struct DigitPairs {
  char pair[256][2];
};

constexpr DigitPairs make_pairs(const char* digits) {
  DigitPairs t{};
  // An int can reach 256 and end the loop; a std::uint8_t would wrap to 0.
  for (int b = 0; b < 256; ++b) {
    t.pair[b][0] = digits[b >> 4];
    t.pair[b][1] = digits[b & 0x0f];
  }
  return t;
}

constexpr DigitPairs kLower = make_pairs("0123456789abcdef");
constexpr DigitPairs kUpper = make_pairs("0123456789ABCDEF");

static_assert(kLower.pair[0xa5][0] == 'a' && kLower.pair[0xa5][1] == '5');
static_assert(kUpper.pair[0x0f][0] == '0' && kUpper.pair[0x0f][1] == 'F');

inline void put_bytes(const DigitPairs& digits, const std::uint8_t* bytes, std::size_t count,
                      char* out) noexcept {
  for (std::size_t i = 0; i < count; ++i) std::memcpy(out + 2 * i, digits.pair[bytes[i]], 2);
}

// The 36-byte hyphenated body.
inline void put_hyphenated(const DigitPairs& digits, const std::uint8_t* b, char* out) noexcept {
  put_bytes(digits, b, 4, out);
  out[8] = '-';
  // Each hyphen already written shifts the digits by one: byte 4 lands at 2 * 4 + 1 = 9, byte 10
  // at 20 + 4 = 24.
  put_bytes(digits, b + 4, 2, out + 9);
  out[13] = '-';
  put_bytes(digits, b + 6, 2, out + 14);
  out[18] = '-';
  put_bytes(digits, b + 8, 2, out + 19);
  out[23] = '-';
  put_bytes(digits, b + 10, 6, out + 24);
}

constexpr char kUrnPrefix[] = "urn:uuid:";
// sizeof counts the terminating null, which must not reach the output: 10 - 1 = 9.
constexpr std::size_t kUrnPrefixLength = sizeof kUrnPrefix - 1;

}  // namespace

std::size_t format_uuid(const UuidBytes& value, TextStyle style, bool upper, char* out) noexcept {
  const DigitPairs& digits = upper ? kUpper : kLower;
  const std::uint8_t* b = value.data();
  switch (style) {
    case TextStyle::kHyphenated:
      put_hyphenated(digits, b, out);
      break;
    case TextStyle::kSimple:
      put_bytes(digits, b, 16, out);
      break;
    case TextStyle::kBraced:
      out[0] = '{';
      put_hyphenated(digits, b, out + 1);
      out[37] = '}';
      break;
    case TextStyle::kUrn:
      std::memcpy(out, kUrnPrefix, kUrnPrefixLength);
      put_hyphenated(digits, b, out + kUrnPrefixLength);
      break;
  }
  return text_length(style);
}

}  // namespace morvi
