// The short texts of a UUID value that other systems write, and TypeIDs.
//
//   base32hex  26  RFC 4648 section 7 of the 16 bytes, no padding: the last
//                  character carries two zero bits
//   crockford  26  Crockford's base32 of the 128-bit number: the first
//                  character carries two zero bits, so it is 0-7
//   ulid       26  the same in upper case, the ULID text
//   base58     22  the 128-bit number in the Bitcoin alphabet, left-padded
//                  with '1' (the digit 0); read also as other base58 tools
//                  write 16 bytes: one '1' per leading zero byte, then the
//                  number's digits, 16 to 22 characters
//   base64url  22  RFC 4648 section 5 of the 16 bytes, no padding: the last
//                  character carries four zero bits
//
// base32hex, crockford and ulid text (in one case) sorts as the bytes.
// Decoding is strict: a text of another length, a byte outside the alphabet,
// a number of 2^128 or more, a padding bit that is set, or short base58 text
// whose leading '1's are not the value's zero bytes is refused, never read as
// some other UUID. base32hex, crockford and ulid are read in either
// case; Crockford's aliases (I and L for 1, O for 0) and U are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "uuid/uuid.h"

namespace morvi {

enum class Spelling : std::uint8_t { kBase32Hex, kCrockford, kUlid, kBase58, kBase64Url };

struct SpellingName {
  Spelling spelling;
  const char* name;  // as the `style` and `from` arguments take it
};

// The spellings in the order of Spelling, the one list of their names.
inline constexpr SpellingName kSpellingNames[] = {{Spelling::kBase32Hex, "base32hex"},
                                                  {Spelling::kCrockford, "crockford"},
                                                  {Spelling::kUlid, "ulid"},
                                                  {Spelling::kBase58, "base58"},
                                                  {Spelling::kBase64Url, "base64url"}};

constexpr std::size_t spelling_length(Spelling spelling) noexcept {
  return spelling == Spelling::kBase58 || spelling == Spelling::kBase64Url ? 22 : 26;
}

// The shortest base58 text of 16 bytes, the nil UUID's sixteen '1's.
inline constexpr std::size_t kBase58ShortestLength = 16;

// Writes spelling_length(spelling) bytes of the text of `value`, no
// terminator. `upper` chooses the case of base32hex and crockford; ulid is
// upper case, base58 and base64url have one case.
void spell_uuid(const UuidBytes& value, Spelling spelling, bool upper, char* out) noexcept;

// The value that data[0..length) spells, or nothing. Reads no byte when the
// length is wrong: other than spelling_length(spelling), or for base58
// outside 16 to 22.
std::optional<UuidBytes> read_spelling(Spelling spelling, const char* data,
                                       std::size_t length) noexcept;

// TypeID: "prefix_suffix", or the suffix alone when there is no prefix. The
// suffix is the crockford text in lower case (26 characters, the first 0-7);
// the prefix is 1 to 63 lower-case letters and underscores that neither
// starts nor ends with '_'. Upper case is refused in both.
inline constexpr std::size_t kTypeIdSuffixLength = 26;
inline constexpr std::size_t kTypeIdPrefixMax = 63;
inline constexpr std::size_t kTypeIdMaxLength = kTypeIdPrefixMax + 1 + kTypeIdSuffixLength;

// Whether `prefix` may stand before a suffix (the empty prefix: none).
bool is_typeid_prefix(std::string_view prefix) noexcept;

// Length of the TypeID of a value with `prefix` (valid, or empty).
constexpr std::size_t typeid_length(std::string_view prefix) noexcept {
  return prefix.empty() ? kTypeIdSuffixLength : prefix.size() + 1 + kTypeIdSuffixLength;
}

// Writes typeid_length(prefix) bytes: the prefix, '_' and the suffix.
void spell_typeid(const UuidBytes& value, std::string_view prefix, char* out) noexcept;

struct TypeIdText {
  std::string_view prefix;  // a view into the text read; empty when none
  UuidBytes value;
};

// The prefix and value of a TypeID, or nothing.
std::optional<TypeIdText> read_typeid(const char* data, std::size_t length) noexcept;

// The value of a TypeID whose prefix is `prefix` (valid, or empty for none),
// or nothing: what read_typeid gives where its prefix equals `prefix`, read
// without checking the prefix's letters, as they are compared with one that
// is valid.
std::optional<UuidBytes> read_typeid_of(std::string_view prefix, const char* data,
                                        std::size_t length) noexcept;

// The GUID byte order of .NET's Guid.ToByteArray() and SQL Server: the first
// three fields (bytes 0-3, 4-5, 6-7) little-endian. Its own inverse.
constexpr UuidBytes guid_swapped(UuidBytes b) noexcept {
  return UuidBytes{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6],
                   b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}

// The two halves as signed 64-bit numbers, bytes 0-7 and 8-15 big-endian
// (Java's getMostSignificantBits() and getLeastSignificantBits()).
struct UuidHalves {
  std::int64_t msb;
  std::int64_t lsb;
};
UuidHalves uuid_halves(const UuidBytes& value) noexcept;
UuidBytes uuid_from_halves(std::int64_t msb, std::int64_t lsb) noexcept;

// RFC 9562: the RFC variant with a version from 1 to 8, or the nil or max UUID.
constexpr bool is_standard_uuid(const UuidBytes& b) noexcept {
  const int version = b[6] >> 4;
  if ((b[8] & 0xc0) == 0x80 && version >= 1 && version <= 8) return true;
  bool nil = true;
  bool max = true;
  for (std::uint8_t byte : b) {
    nil = nil && byte == 0x00;
    max = max && byte == 0xff;
  }
  return nil || max;
}

}  // namespace morvi
