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

// A text form: its style's name (as the `style` arguments take it), its
// length in bytes, and where its version digit (the first digit of the third
// group, RFC 9562 section 4.2) lies. The parser (inspect/parse.h) tells a
// text's form by its length alone, and checks its layout against this table.
struct TextForm {
  TextStyle style;
  const char* name;
  std::size_t length;
  std::size_t version_digit;
};

// The forms in the order of TextStyle, the one list of their names.
inline constexpr TextForm kTextForms[] = {{TextStyle::kHyphenated, "hyphenated", 36, 14},
                                          {TextStyle::kSimple, "simple", 32, 12},
                                          {TextStyle::kBraced, "braced", 38, 15},
                                          {TextStyle::kUrn, "urn", 45, 23}};

static_assert([] {
  for (std::size_t i = 0; i < sizeof kTextForms / sizeof kTextForms[0]; ++i) {
    if (static_cast<std::size_t>(kTextForms[i].style) != i) return false;
  }
  return true;
}(), "kTextForms is indexed by TextStyle");

constexpr const TextForm& text_form(TextStyle style) noexcept {
  return kTextForms[static_cast<std::size_t>(style)];
}

// Length of the text of `style`: 36, 32, 38 or 45 bytes.
constexpr std::size_t text_length(TextStyle style) noexcept { return text_form(style).length; }

// The longest text of any style.
inline constexpr std::size_t kMaxTextLength = 45;

// Writes the text of `value` in `style` into out[0..text_length(style)), the
// digits in upper case when `upper` is set; the "urn:uuid:" prefix stays lower
// case, the only case the parser accepts. No terminator. Returns the length.
std::size_t format_uuid(const UuidBytes& value, TextStyle style, bool upper, char* out) noexcept;

}  // namespace morvi
