// The only road from text to a UUID value, and the only code that reads a
// text's layout: which form a text is, and where its version digit lies.
//
// Four forms are accepted (uuid/text.h lists them), told apart by length alone:
//   32  simple      32 hex digits
//   36  hyphenated  8-4-4-4-12 hex digits joined by '-'
//   38  braced      '{' hyphenated '}'
//   45  URN         "urn:uuid:" (lower case only) then hyphenated
// Digits may be upper, lower or mixed case. Nothing else is accepted: no
// whitespace, no other wrapper, no braced or URN simple form, no non-ASCII byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "inspect/parse_vector.h"
#include "uuid/big_endian.h"
#include "uuid/text.h"
#include "uuid/uuid.h"

namespace morvi {

// The five groups of digits of hyphenated text, 8-4-4-4-12 (RFC 9562 section
// 4): where each starts in the 36-byte body and how many bytes of the value
// it spells, in byte order; a hyphen follows every group but the last. The
// parser reads its hyphens from here and the field columns (inspect/fields.h)
// are cut from it: the one statement of the layout.
struct TextGroup {
  std::size_t offset;  // first digit in the body
  std::size_t bytes;   // bytes spelled, two digits each
};
inline constexpr TextGroup kHyphenatedGroups[5] = {{0, 4}, {9, 2}, {14, 2}, {19, 2}, {24, 6}};

// The parser is defined in this header and always inlined, so that a caller
// that keeps only part of the answer (validation keeps whether a text parses,
// version detection one nibble) lets the compiler drop the decoding it does not
// use; validation then costs half as much.
namespace parse_detail {

inline constexpr std::uint8_t kNotDigit = 0xFF;

struct DigitTable {
  std::uint8_t value[256];
  constexpr std::uint8_t operator[](unsigned char byte) const { return value[byte]; }
};

constexpr DigitTable make_digit_table() {
  DigitTable t{};
  for (int b = 0; b < 256; ++b) t.value[b] = kNotDigit;
  for (int d = 0; d < 10; ++d) t.value[0x30 + d] = static_cast<std::uint8_t>(d);  // 0-9
  for (int d = 0; d < 6; ++d) {
    t.value[0x41 + d] = static_cast<std::uint8_t>(10 + d);  // A-F
    t.value[0x61 + d] = static_cast<std::uint8_t>(10 + d);  // a-f
  }
  return t;
}

// The same for the 16 lower-case digits of canonical text: A-F are not digits.
constexpr DigitTable make_lower_digit_table() {
  DigitTable t = make_digit_table();
  for (int d = 0; d < 6; ++d) t.value[0x41 + d] = kNotDigit;
  return t;
}

// Value 0-15 of each of the 22 hex digit bytes, kNotDigit for the other 234.
// No digit value exceeds 15, so the OR of several looked-up values equals
// kNotDigit exactly when at least one of the bytes is not a digit.
inline constexpr DigitTable kDigit = make_digit_table();

static_assert(kDigit['0'] == 0 && kDigit['9'] == 9 && kDigit['a'] == 10 && kDigit['F'] == 15);
inline constexpr DigitTable kLowerDigit = make_lower_digit_table();
static_assert(kLowerDigit['a'] == 10 && kLowerDigit['f'] == 15 && kLowerDigit['A'] == kNotDigit &&
              kLowerDigit['F'] == kNotDigit && kLowerDigit['9'] == 9);

static_assert(kDigit['/'] == kNotDigit && kDigit[':'] == kNotDigit && kDigit['@'] == kNotDigit &&
              kDigit['G'] == kNotDigit && kDigit['`'] == kNotDigit && kDigit['g'] == kNotDigit &&
              kDigit[0x80] == kNotDigit && kDigit[0xFF] == kNotDigit);

// Decoded digits collect in two 64-bit halves, bytes 0-7 and 8-15 read
// big-endian, stored once when the whole text is known to be good. The helpers
// are forced inline and the folds below expand at compile time, so a parse is
// straight-line code with one well-predicted branch per group or pair. (Left to
// its heuristics, GCC keeps loops or indexes the halves through memory, and a
// parse then took about 1.6 times as long.)

// ORs the four digits at p, as the 16-bit number they spell, into `half` at
// `shift`; false when one of them is not a digit.
template <const DigitTable& Table = kDigit>
[[gnu::always_inline]] inline bool decode_quad(const unsigned char* p, std::uint64_t& half,
                                               unsigned shift) noexcept {
  const std::uint64_t a = Table[p[0]];
  const std::uint64_t b = Table[p[1]];
  const std::uint64_t c = Table[p[2]];
  const std::uint64_t d = Table[p[3]];
  if ((a | b | c | d) == kNotDigit) return false;
  half |= ((a << 12) | (b << 8) | (c << 4) | d) << shift;
  return true;
}

// ORs the two digits at p, as the byte they spell, into `half` at `shift`;
// false when one of them is not a digit.
[[gnu::always_inline]] inline bool decode_pair(const unsigned char* p, std::uint64_t& half,
                                               unsigned shift) noexcept {
  const std::uint64_t a = kDigit[p[0]];
  const std::uint64_t b = kDigit[p[1]];
  if ((a | b) == kNotDigit) return false;
  half |= ((a << 4) | b) << shift;
  return true;
}

// Where each group of four digits starts in a 36-byte hyphenated body; group g
// spells bytes 2g and 2g + 1.
inline constexpr std::size_t kQuadStart[8] = {0, 4, 9, 14, 19, 24, 28, 32};

// Where the four hyphens of a hyphenated body lie: after every group of
// kHyphenatedGroups but the last.
inline constexpr std::size_t kHyphenAt[4] = {
    kHyphenatedGroups[0].offset + 2 * kHyphenatedGroups[0].bytes,
    kHyphenatedGroups[1].offset + 2 * kHyphenatedGroups[1].bytes,
    kHyphenatedGroups[2].offset + 2 * kHyphenatedGroups[2].bytes,
    kHyphenatedGroups[3].offset + 2 * kHyphenatedGroups[3].bytes};

// The groups follow one another with one hyphen between, fill the body, and
// every quad lies inside one group, at the digits of its two bytes.
constexpr bool groups_fit_body() {
  std::size_t at = 0;
  std::size_t byte = 0;
  std::size_t quad = 0;
  for (std::size_t g = 0; g < 5; ++g) {
    const TextGroup& group = kHyphenatedGroups[g];
    if (group.offset != at || (g > 0 && kHyphenAt[g - 1] != at - 1)) return false;
    for (std::size_t k = 0; k < group.bytes; k += 2, ++quad) {
      if (quad >= 8 || kQuadStart[quad] != group.offset + 2 * k || 2 * quad != byte + k) return false;
    }
    byte += group.bytes;
    at = group.offset + 2 * group.bytes + 1;
  }
  return at - 1 == kCanonicalLength && byte == 16 && quad == 8;
}
static_assert(groups_fit_body(), "kQuadStart and the hyphens agree with kHyphenatedGroups");

// Groups 0-3 fill `hi`, 4-7 fill `lo`. The && stops at the first group, left
// to right, that holds a non-digit.
template <const DigitTable& Table, std::size_t... G>
[[gnu::always_inline]] inline bool decode_quads(const unsigned char* body, std::uint64_t& hi,
                                                std::uint64_t& lo,
                                                std::index_sequence<G...>) noexcept {
  return (decode_quad<Table>(body + kQuadStart[G], G < 4 ? hi : lo, 48 - 16 * (G % 4)) && ...);
}

// Pairs 0-7 fill `hi`, 8-15 fill `lo`. The && stops at the first pair, left
// to right, that holds a non-digit.
template <std::size_t... K>
[[gnu::always_inline]] inline bool decode_pairs(const unsigned char* body, std::uint64_t& hi,
                                                std::uint64_t& lo,
                                                std::index_sequence<K...>) noexcept {
  return (decode_pair(body + 2 * K, K < 8 ? hi : lo, 56 - 8 * (K % 8)) && ...);
}

[[gnu::always_inline]] inline UuidBytes from_halves(std::uint64_t hi, std::uint64_t lo) noexcept {
  UuidBytes value;
  store_big_endian(hi, value.data());
  store_big_endian(lo, value.data() + 8);
  return value;
}

// The vector parser (parse_vector.h) reads this very layout.
static_assert(kHyphenAt[0] == 8 && kHyphenAt[1] == 13 && kHyphenAt[2] == 18 && kHyphenAt[3] == 23,
              "parse_vector.h reads hyphens at 8, 13, 18 and 23");

// A 36-byte body: hyphens at kHyphenAt (8, 13, 18 and 23), hex digits of
// `Table` everywhere else; a digit at a time.
template <const DigitTable& Table = kDigit>
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_hyphenated_scalar(
    const unsigned char* body) noexcept {
  const bool hyphens = (body[kHyphenAt[0]] == '-') & (body[kHyphenAt[1]] == '-') &
                       (body[kHyphenAt[2]] == '-') & (body[kHyphenAt[3]] == '-');
  if (!hyphens) return std::nullopt;
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  if (!decode_quads<Table>(body, hi, lo, std::make_index_sequence<8>{})) return std::nullopt;
  return from_halves(hi, lo);
}

// A 32-byte body of hex digits, a digit at a time.
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_simple_scalar(
    const unsigned char* body) noexcept {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  if (!decode_pairs(body, hi, lo, std::make_index_sequence<16>{})) return std::nullopt;
  return from_halves(hi, lo);
}

// The two as the parser reads them: 16 bytes at a time where kVectorParse
// holds (parse_vector.h), else a digit at a time. Both give the same answer
// for every body (tests/cpp/parse_test.cpp, the parse fuzz target). With the
// vector one a long parse to raw takes about a fifth less time: its short
// run of instructions leaves the processor room to wait on the loads of the
// strings ahead and of the fresh raw vectors at once.
template <const DigitTable& Table = kDigit>
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_hyphenated(
    const unsigned char* body) noexcept {
  static_assert(&Table == &kDigit || &Table == &kLowerDigit);
#if MORVI_PARSE_VECTOR
  UuidBytes value;
  if (!parse_hyphenated_vector<&Table == &kLowerDigit>(body, value.data())) return std::nullopt;
  return value;
#else
  return parse_hyphenated_scalar<Table>(body);
#endif
}

[[gnu::always_inline]] inline std::optional<UuidBytes> parse_simple(const unsigned char* body) noexcept {
#if MORVI_PARSE_VECTOR
  UuidBytes value;
  if (!parse_simple_vector(body, value.data())) return std::nullopt;
  return value;
#else
  return parse_simple_scalar(body);
#endif
}

inline constexpr char kUrnPrefix[] = "urn:uuid:";
inline constexpr std::size_t kUrnPrefixLength = sizeof kUrnPrefix - 1;

// The table of forms agrees with the layouts read here: the version digit is
// the first of byte 6, which starts quad 3 of a hyphenated body and pair 6 of
// a simple text.
inline constexpr std::size_t kHyphenatedLength = 36;
constexpr bool form_is(TextStyle style, std::size_t length, std::size_t version_digit) {
  return text_form(style).length == length && text_form(style).version_digit == version_digit;
}
static_assert(form_is(TextStyle::kHyphenated, kHyphenatedLength, kQuadStart[3]));
static_assert(form_is(TextStyle::kSimple, 32, 2 * 6));
static_assert(form_is(TextStyle::kBraced, 1 + kHyphenatedLength + 1, 1 + kQuadStart[3]));
static_assert(form_is(TextStyle::kUrn, kUrnPrefixLength + kHyphenatedLength,
                      kUrnPrefixLength + kQuadStart[3]));

}  // namespace parse_detail

// Byte k of the result is the k-th pair of hex digits in text order. A refusal
// carries no reason. Pure: reads only data[0..length), allocates nothing, never
// aborts. A text whose length is not 32, 36, 38 or 45 is refused without any of
// its bytes being read (so `data` may then be null).
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_uuid_text(const char* data,
                                                                 std::size_t length) noexcept {
  using namespace parse_detail;
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* body;
  switch (length) {
    case text_length(TextStyle::kSimple):
      return parse_simple(p);
    case text_length(TextStyle::kHyphenated):
      body = p;
      break;
    case text_length(TextStyle::kBraced):
      if ((p[0] != '{') | (p[37] != '}')) return std::nullopt;
      body = p + 1;
      break;
    case text_length(TextStyle::kUrn):
      if (std::memcmp(p, kUrnPrefix, kUrnPrefixLength) != 0) return std::nullopt;
      body = p + kUrnPrefixLength;
      break;
    default:
      return std::nullopt;
  }
  return parse_hyphenated(body);
}

inline std::optional<UuidBytes> parse_uuid_text(std::string_view text) noexcept {
  return parse_uuid_text(text.data(), text.size());
}

// The value of canonical text only: 36 bytes, hyphenated, lower-case digits,
// the one text of each UUID (what format_uuid writes in TextStyle::kHyphenated
// without `upper`). Anything else, other UUID forms included, is refused
// without a reason. Pure, as parse_uuid_text is; `data` may be null when
// `length` is not 36.
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_canonical_text(const char* data,
                                                                      std::size_t length) noexcept {
  if (length != text_length(TextStyle::kHyphenated)) return std::nullopt;
  return parse_detail::parse_hyphenated<parse_detail::kLowerDigit>(
      reinterpret_cast<const unsigned char*>(data));
}

// The form of a text of `length` bytes: the one form of that length, or null.
// Says nothing of whether the text parses.
constexpr const TextForm* text_form_of(std::size_t length) noexcept {
  for (const TextForm& form : kTextForms) {
    if (form.length == length) return &form;
  }
  return nullptr;
}

// The version (0-15) of a text that parse_uuid_text accepted, read from the
// digit where its form puts it. Only for such a text.
[[gnu::always_inline]] inline std::uint8_t parsed_text_version(const char* data,
                                                               std::size_t length) noexcept {
  const auto digit = static_cast<unsigned char>(data[text_form_of(length)->version_digit]);
  return parse_detail::kDigit[digit];
}

// The value of `text`, or an abort of the calling routine body with the message
// "invalid UUID supplied in `<arg_name>`: <text>", the text repeated byte for
// byte. Every such abort is raised from one source place, whoever the caller.
UuidBytes parse_uuid_arg(std::string_view arg_name, std::string_view text);

}  // namespace morvi
