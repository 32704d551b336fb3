// The only road from text to a UUID value.
//
// Four forms are accepted, told apart by length alone:
//   32  simple      32 hex digits
//   36  hyphenated  8-4-4-4-12 hex digits joined by '-'
//   38  braced      '{' hyphenated '}'
//   45  URN         "urn:uuid:" (lower case only) then hyphenated
// Digits may be upper, lower or mixed case. Nothing else is accepted: no
// whitespace, no other wrapper, no braced or URN simple form, no non-ASCII byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "uuid/uuid.h"

namespace morvi {

// Byte k of the result is the k-th pair of hex digits in text order. A refusal
// carries no reason. Pure: reads only data[0..length), allocates nothing, never
// aborts. A text whose length is not 32, 36, 38 or 45 is refused without any of
// its bytes being read (so `data` may then be null).
std::optional<UuidBytes> parse_uuid_text(const char* data, std::size_t length) noexcept;

inline std::optional<UuidBytes> parse_uuid_text(std::string_view text) noexcept {
  return parse_uuid_text(text.data(), text.size());
}

// The value of `text`, or an abort of the calling routine body with the message
// "invalid UUID supplied in `<arg_name>`: <text>", the text repeated byte for
// byte. Every such abort is raised from one source place, whoever the caller.
UuidBytes parse_uuid_arg(std::string_view arg_name, std::string_view text);

}  // namespace morvi
