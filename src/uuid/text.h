// The four text forms of a UUID value: exactly the forms the parser accepts
// (inspect/parse.h), in lower or upper case.
#pragma once

#include <cstddef>

#include "uuid/uuid.h"

namespace morvi {

enum class TextStyle {
  kHyphenated,  // 8-4-4-4-12 digits joined by '-' (RFC 9562 section 4)
  kSimple,      // 32 digits
  kBraced,      // '{' hyphenated '}'
  kUrn,         // "urn:uuid:" hyphenated (RFC 9562 section 4, RFC 8141)
};

// Length of the text of `style`: 36, 32, 38 or 45 bytes.
constexpr std::size_t text_length(TextStyle style) noexcept {
  switch (style) {
    case TextStyle::kSimple: return 32;
    case TextStyle::kBraced: return 38;
    case TextStyle::kUrn: return 45;
    case TextStyle::kHyphenated: break;
  }
  return 36;
}

// The longest text of any style.
inline constexpr std::size_t kMaxTextLength = 45;

// Writes the text of `value` in `style` into out[0..text_length(style)), the
// digits in upper case when `upper` is set; the "urn:uuid:" prefix stays lower
// case, the only case the parser accepts. No terminator. Returns the length.
std::size_t format_uuid(const UuidBytes& value, TextStyle style, bool upper, char* out) noexcept;

}  // namespace morvi
