#include "inspect/parse.h"

#include <cstring>
#include <string>
#include <utility>

#include "uuid/abort.h"

namespace morvi {

namespace {

constexpr std::uint8_t kNotDigit = 0xFF;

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

// Value 0-15 of each of the 22 hex digit bytes, kNotDigit for the other 234.
// No digit value exceeds 15, so the OR of several looked-up values equals
// kNotDigit exactly when at least one of the bytes is not a digit.
constexpr DigitTable kDigit = make_digit_table();

static_assert(kDigit['0'] == 0 && kDigit['9'] == 9 && kDigit['a'] == 10 && kDigit['F'] == 15);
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
[[gnu::always_inline]] inline bool decode_quad(const unsigned char* p, std::uint64_t& half,
                                               unsigned shift) noexcept {
  const std::uint64_t a = kDigit[p[0]];
  const std::uint64_t b = kDigit[p[1]];
  const std::uint64_t c = kDigit[p[2]];
  const std::uint64_t d = kDigit[p[3]];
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
constexpr std::size_t kQuadStart[8] = {0, 4, 9, 14, 19, 24, 28, 32};

// Groups 0-3 fill `hi`, 4-7 fill `lo`. The && stops at the first group, left
// to right, that holds a non-digit.
template <std::size_t... G>
[[gnu::always_inline]] inline bool decode_quads(const unsigned char* body, std::uint64_t& hi,
                                                std::uint64_t& lo,
                                                std::index_sequence<G...>) noexcept {
  return (decode_quad(body + kQuadStart[G], G < 4 ? hi : lo, 48 - 16 * (G % 4)) && ...);
}

// Pairs 0-7 fill `hi`, 8-15 fill `lo`. The && stops at the first pair, left
// to right, that holds a non-digit.
template <std::size_t... K>
[[gnu::always_inline]] inline bool decode_pairs(const unsigned char* body, std::uint64_t& hi,
                                                std::uint64_t& lo,
                                                std::index_sequence<K...>) noexcept {
  return (decode_pair(body + 2 * K, K < 8 ? hi : lo, 56 - 8 * (K % 8)) && ...);
}

// Written out byte by byte with constant shifts, which both compilers turn into
// one byte swap and one store.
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

[[gnu::always_inline]] inline UuidBytes from_halves(std::uint64_t hi, std::uint64_t lo) noexcept {
  UuidBytes value;
  store_big_endian(hi, value.data());
  store_big_endian(lo, value.data() + 8);
  return value;
}

// A 36-byte body: hyphens at 8, 13, 18 and 23, hex digits everywhere else.
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_hyphenated(
    const unsigned char* body) noexcept {
  const bool hyphens = (body[8] == '-') & (body[13] == '-') & (body[18] == '-') & (body[23] == '-');
  if (!hyphens) return std::nullopt;
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  if (!decode_quads(body, hi, lo, std::make_index_sequence<8>{})) return std::nullopt;
  return from_halves(hi, lo);
}

// A 32-byte body of hex digits.
[[gnu::always_inline]] inline std::optional<UuidBytes> parse_simple(
    const unsigned char* body) noexcept {
  std::uint64_t hi = 0;
  std::uint64_t lo = 0;
  if (!decode_pairs(body, hi, lo, std::make_index_sequence<16>{})) return std::nullopt;
  return from_halves(hi, lo);
}

constexpr char kUrnPrefix[] = "urn:uuid:";
constexpr std::size_t kUrnPrefixLength = sizeof kUrnPrefix - 1;

// The one source place from which every refused argument is reported, whoever
// the caller. Out of line and cold, so the accepting path stays small.
[[noreturn]] [[gnu::noinline, gnu::cold]] void abort_invalid_uuid(std::string_view arg_name,
                                                                  std::string_view text) {
  static constexpr std::string_view kHead = "invalid UUID supplied in `";
  static constexpr std::string_view kTail = "`: ";
  std::string message;
  message.reserve(kHead.size() + arg_name.size() + kTail.size() + text.size());
  message.append(kHead).append(arg_name).append(kTail).append(text);
  MORVI_ABORT(std::move(message));
}

}  // namespace

std::optional<UuidBytes> parse_uuid_text(const char* data, std::size_t length) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const unsigned char* body;
  switch (length) {
    case 32:
      return parse_simple(p);
    case 36:
      body = p;
      break;
    case 38:
      if ((p[0] != '{') | (p[37] != '}')) return std::nullopt;
      body = p + 1;
      break;
    case 45:
      if (std::memcmp(p, kUrnPrefix, kUrnPrefixLength) != 0) return std::nullopt;
      body = p + kUrnPrefixLength;
      break;
    default:
      return std::nullopt;
  }
  return parse_hyphenated(body);
}

UuidBytes parse_uuid_arg(std::string_view arg_name, std::string_view text) {
  if (std::optional<UuidBytes> value = parse_uuid_text(text)) return *value;
  abort_invalid_uuid(arg_name, text);
}

}  // namespace morvi
