// The decoders of the spellings (uuid/spellings.h), inline, so that a loop
// over many texts of one spelling compiles to one loop with no indirect call
// and no branch on the spelling per text. read_spelling() and the TypeID
// readers are these same functions; the rules they keep are stated in
// spellings.h.
//
// Each decode_*() takes the text and its length and stores the value into
// `out` when the text spells one (and returns true), or returns false and
// leaves `out` unspecified.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include "uuid/big_endian.h"
#include "uuid/uuid.h"

namespace morvi {

namespace spelling_detail {

inline constexpr std::uint8_t kNotDigit = 0xFF;

// The value hi:lo as its 16 bytes, the first the most significant. GCC 12
// builds store_big_endian's bytes here with some forty shifts where the
// decoders end (the stores merge, the byte swap is not found), so the swap
// is asked for by name where the compiler has it.
[[gnu::always_inline]] inline void store_value(std::uint64_t hi, std::uint64_t lo, UuidBytes& out) noexcept {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const std::uint64_t words[2] = {__builtin_bswap64(hi), __builtin_bswap64(lo)};
  std::memcpy(out.data(), words, sizeof words);
#else
  store_big_endian(hi, out.data());
  store_big_endian(lo, out.data() + 8);
#endif
}

// The digits of an alphabet and the value of every byte: `value`, kNotDigit
// for a byte outside it (no digit reaches 0x80, so the OR of looked-up values
// has that bit exactly when some byte is not a digit), and `word`, the same
// as 64 bits with all 64 set for a byte outside it. A set of digits of W
// bits placed by shifts into the low G * W < 64 bits of a word then has a
// bit above them exactly when one byte was no digit: one OR and shift per
// character, and one test per group of them.
struct Alphabet {
  char digit[64];
  std::uint8_t value[256];
  std::uint64_t word[256];
  // The value of character `c`, kNotDigit when it is no digit.
  constexpr std::uint8_t of(char c) const { return value[static_cast<unsigned char>(c)]; }
};

// `fold_case`: a letter of the other case has the same value.
constexpr Alphabet make_alphabet(const char* digits, bool fold_case) {
  Alphabet a{};
  for (int b = 0; b < 256; ++b) a.value[b] = kNotDigit;
  for (int d = 0; digits[d] != '\0'; ++d) {
    const char c = digits[d];
    a.digit[d] = c;
    a.value[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(d);
    if (fold_case && c >= 'A' && c <= 'Z') a.value[static_cast<unsigned char>(c + 32)] = static_cast<std::uint8_t>(d);
    if (fold_case && c >= 'a' && c <= 'z') a.value[static_cast<unsigned char>(c - 32)] = static_cast<std::uint8_t>(d);
  }
  for (int b = 0; b < 256; ++b) a.word[b] = a.value[b] == kNotDigit ? ~std::uint64_t{0} : a.value[b];
  return a;
}

inline constexpr Alphabet kBase32HexUpper = make_alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUV", true);
inline constexpr Alphabet kBase32HexLower = make_alphabet("0123456789abcdefghijklmnopqrstuv", true);
inline constexpr Alphabet kCrockfordUpper = make_alphabet("0123456789ABCDEFGHJKMNPQRSTVWXYZ", true);
inline constexpr Alphabet kCrockfordLower = make_alphabet("0123456789abcdefghjkmnpqrstvwxyz", true);
// A TypeID suffix is lower case only.
inline constexpr Alphabet kTypeIdSuffix = make_alphabet("0123456789abcdefghjkmnpqrstvwxyz", false);
inline constexpr Alphabet kBase58 =
    make_alphabet("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz", false);
inline constexpr Alphabet kBase64Url =
    make_alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_", false);

static_assert(kCrockfordUpper.of('z') == 31 && kCrockfordUpper.of('I') == kNotDigit &&
              kCrockfordUpper.of('l') == kNotDigit && kCrockfordUpper.of('O') == kNotDigit &&
              kCrockfordUpper.of('u') == kNotDigit);
static_assert(kTypeIdSuffix.of('Z') == kNotDigit && kTypeIdSuffix.of('z') == 31);
static_assert(kBase58.of('1') == 0 && kBase58.of('z') == 57 && kBase58.of('0') == kNotDigit &&
              kBase58.of('I') == kNotDigit && kBase58.of('O') == kNotDigit &&
              kBase58.of('l') == kNotDigit);
static_assert(kBase64Url.of('_') == 63 && kBase64Url.of('+') == kNotDigit &&
              kBase64Url.of('=') == kNotDigit);
static_assert(kBase64Url.word[static_cast<unsigned char>('+')] == ~std::uint64_t{0} &&
              kBase64Url.word[static_cast<unsigned char>('_')] == 63);

// N digits of W bits spelling the 128-bit number shifted left by Tail bits
// (the zero padding bits of RFC 4648 at the end; 0 for the number itself,
// whose first digit then has N * W - 128 zero bits on top), read as three
// groups of G, G and R digits, each a word built from independent table
// reads (no chain from digit to digit): g0 holds the top G * W bits.
template <int W, int N, int Tail>
struct PowerOfTwoDigits {
  static constexpr int kG = 60 / W;
  static constexpr int kR = N - 2 * kG;
  static constexpr int kShift1 = W * kR - Tail;          // where g1 starts in the 128
  static constexpr int kShift0 = W * (N - kG) - Tail;    // where g0 starts
  static constexpr int kLead = N * W - 128 - Tail;       // zero bits on top of the number
  static_assert(N * W >= 128 + Tail && (N - 1) * W < 128 + Tail);
  static_assert(kR > 0 && kR <= kG && kG * W < 64 && kShift1 > 0 && kShift1 < 64 &&
                kShift0 >= 64 && kShift0 < 128 && kLead >= 0 && kLead < W);

  // The digits of p[0..Count) as a word, with bits at kG * W and above set
  // when one is no digit.
  template <std::size_t... I>
  [[gnu::always_inline]] static std::uint64_t group(const unsigned char* p, const Alphabet& a,
                                                    std::index_sequence<I...>) noexcept {
    return ((a.word[p[I]] << (W * (sizeof...(I) - 1 - I))) | ...);
  }

  [[gnu::always_inline]] static bool decode(const unsigned char* p, const Alphabet& a, UuidBytes& out) noexcept {
    const std::uint64_t g0 = group(p, a, std::make_index_sequence<kG>{});
    const std::uint64_t g1 = group(p + kG, a, std::make_index_sequence<kG>{});
    const std::uint64_t g2 = group(p + 2 * kG, a, std::make_index_sequence<kR>{});
    // No byte outside the alphabet; the zero bits on top of g0 and the
    // padding bits at the end of g2 zero. One branch per text.
    const std::uint64_t stray = (g0 >> (kG * W - kLead)) | (g1 >> (kG * W)) | (g2 >> (kR * W)) |
                                (g2 & ((std::uint64_t{1} << Tail) - 1));
    if (stray != 0) return false;
    const std::uint64_t lo = (g2 >> Tail) | (g1 << kShift1);
    const std::uint64_t hi = (g1 >> (64 - kShift1)) | (g0 << (kShift0 - 64));
    store_value(hi, lo, out);
    return true;
  }
};

using Base32HexDigits = PowerOfTwoDigits<5, 26, 2>;
using CrockfordDigits = PowerOfTwoDigits<5, 26, 0>;
using Base64UrlDigits = PowerOfTwoDigits<6, 22, 4>;

// 58^k for k = 0 .. 10, where 58^10 < 2^64.
constexpr std::uint64_t base58_power(int k) {
  std::uint64_t p = 1;
  for (int i = 0; i < k; ++i) p *= 58;
  return p;
}
static_assert(base58_power(10) == 430804206899405824ull);

// The base58 digits of p[0..Count) as one number (digit 0 the most
// significant), Count even: each pair of digits is one number below 58^2,
// and the pairs are joined by multiply-adds, half the chain of one digit at
// a time. The OR of the digits' table values goes into `seen` where each is
// read (0x80 set when one is no digit; the number is then meaningless).
template <std::size_t Count>
[[gnu::always_inline]] inline std::uint64_t base58_group(const unsigned char* p, std::uint8_t& seen) noexcept {
  static_assert(Count % 2 == 0);
  std::uint64_t g = 0;
  for (std::size_t i = 0; i < Count; i += 2) {
    const std::uint8_t a = kBase58.value[p[i]];
    const std::uint8_t b = kBase58.value[p[i + 1]];
    seen |= a | b;
    g = g * (58 * 58) + (a * 58u + b);
  }
  return g;
}

}  // namespace spelling_detail

[[gnu::always_inline]] inline bool decode_base32hex(const char* data, std::size_t length, UuidBytes& out) noexcept {
  if (length != 26) return false;
  return spelling_detail::Base32HexDigits::decode(reinterpret_cast<const unsigned char*>(data),
                                                  spelling_detail::kBase32HexUpper, out);
}

// Crockford's base32 in either case; the ULID text is the same.
[[gnu::always_inline]] inline bool decode_crockford(const char* data, std::size_t length, UuidBytes& out) noexcept {
  if (length != 26) return false;
  return spelling_detail::CrockfordDigits::decode(reinterpret_cast<const unsigned char*>(data),
                                                  spelling_detail::kCrockfordUpper, out);
}

[[gnu::always_inline]] inline bool decode_base64url(const char* data, std::size_t length, UuidBytes& out) noexcept {
  if (length != 22) return false;
  return spelling_detail::Base64UrlDigits::decode(reinterpret_cast<const unsigned char*>(data),
                                                  spelling_detail::kBase64Url, out);
}

// The short base58 text of 16 to 21 characters (uuid/spellings.cpp), out of
// line: other tools' texts, rarer than the padded one. Without a 128-bit type
// (or with MORVI_NO_INT128, as tests/cpp builds it once) the padded text of 22
// is read there as well.
bool decode_base58_short(const char* data, std::size_t length, UuidBytes& out) noexcept;

[[gnu::always_inline]] inline bool decode_base58(const char* data, std::size_t length, UuidBytes& out) noexcept {
  if (length != 22) {
    if (length < 16 || length > 21) return false;
    return decode_base58_short(data, length, out);
  }
#if defined(__SIZEOF_INT128__) && !defined(MORVI_NO_INT128)
  // Digits 0-1, 2-11 and 12-21 as three 64-bit numbers (58^10 < 2^64),
  // joined in 128 bits, where only the last product and sum can pass
  // 2^128 - 1, which is refused. A byte outside the alphabet and those
  // overflows are tested together once, after the arithmetic (unsigned, so
  // meaningless but defined on such a text): a test before it would have the
  // compiler keep all 22 digits live across it.
  __extension__ typedef unsigned __int128 Uint128;
  using spelling_detail::base58_group;
  constexpr std::uint64_t k58To10 = spelling_detail::base58_power(10);
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::uint8_t seen = 0;
  const std::uint64_t g0 = base58_group<2>(p, seen);
  const std::uint64_t g1 = base58_group<10>(p + 2, seen);
  const std::uint64_t g2 = base58_group<10>(p + 12, seen);
  const Uint128 top = Uint128{g0} * k58To10 + g1;  // below 58^12 < 2^71 for digits
  const Uint128 low = Uint128{static_cast<std::uint64_t>(top)} * k58To10;
  const Uint128 high = Uint128{static_cast<std::uint64_t>(top >> 64)} * k58To10;  // below 2^66
  const Uint128 sum = low + (high << 64);
  const Uint128 value = sum + g2;
  const std::uint64_t refused = (seen & 0x80u) | static_cast<std::uint64_t>(high >> 64) |
                                static_cast<std::uint64_t>(sum < low) | static_cast<std::uint64_t>(value < g2);
  if (refused != 0) return false;
  spelling_detail::store_value(static_cast<std::uint64_t>(value >> 64), static_cast<std::uint64_t>(value), out);
  return true;
#else
  return decode_base58_short(data, length, out);
#endif
}

// The suffix of a TypeID: 26 characters of lower-case Crockford base32.
[[gnu::always_inline]] inline bool decode_typeid_suffix(const char* data, UuidBytes& out) noexcept {
  return spelling_detail::CrockfordDigits::decode(reinterpret_cast<const unsigned char*>(data),
                                                  spelling_detail::kTypeIdSuffix, out);
}

// The value of a TypeID whose prefix is `prefix` (valid, or empty for none):
// what read_typeid_of() gives (uuid/spellings.h).
[[gnu::always_inline]] inline bool decode_typeid_of(std::string_view prefix, const char* data, std::size_t length,
                             UuidBytes& out) noexcept {
  const std::size_t suffix = prefix.empty() ? 0 : prefix.size() + 1;
  if (length != suffix + 26) return false;
  if (!prefix.empty()) {
    // Byte by byte: a prefix is short, and a call of memcmp costs more.
    for (std::size_t k = 0; k < prefix.size(); ++k) {
      if (data[k] != prefix[k]) return false;
    }
    if (data[prefix.size()] != '_') return false;
  }
  return decode_typeid_suffix(data + suffix, out);
}

}  // namespace morvi
