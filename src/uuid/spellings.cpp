#include "uuid/spellings.h"

#include "uuid/big_endian.h"

#include <cstring>
#include <utility>

namespace morvi {

namespace {

inline constexpr std::uint8_t kNotDigit = 0xFF;

// The digits of an alphabet, and the value of every byte (kNotDigit for a
// byte outside it). No digit value reaches 0x80, so the OR of looked-up
// values has that bit exactly when some byte is not a digit.
struct Alphabet {
  char digit[64];
  std::uint8_t value[256];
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
  return a;
}

constexpr Alphabet kBase32HexUpper = make_alphabet("0123456789ABCDEFGHIJKLMNOPQRSTUV", true);
constexpr Alphabet kBase32HexLower = make_alphabet("0123456789abcdefghijklmnopqrstuv", true);
constexpr Alphabet kCrockfordUpper = make_alphabet("0123456789ABCDEFGHJKMNPQRSTVWXYZ", true);
constexpr Alphabet kCrockfordLower = make_alphabet("0123456789abcdefghjkmnpqrstvwxyz", true);
// A TypeID suffix is lower case only.
constexpr Alphabet kTypeIdSuffix = make_alphabet("0123456789abcdefghjkmnpqrstvwxyz", false);
constexpr Alphabet kBase58 =
    make_alphabet("123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz", false);
constexpr Alphabet kBase64Url =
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

// Digits of W bits, N of them, read from the 128-bit number hi:lo shifted
// left by Tail bits (the zero padding bits of RFC 4648 at the end; 0 for the
// number itself, whose first digit then has N * W - 128 zero bits on top).
// Digit i holds the bits from Q(i) = W * (N - 1 - i) - Tail upwards.
template <int W, int N, int Tail>
struct PowerOfTwo {
  static_assert(N * W >= 128 + Tail && (N - 1) * W < 128 + Tail);
  static constexpr unsigned kMask = (1u << W) - 1;
  static constexpr int q(int i) { return W * (N - 1 - i) - Tail; }

  template <int Q>
  [[gnu::always_inline]] static unsigned take(std::uint64_t hi, std::uint64_t lo) noexcept {
    if constexpr (Q < 0) {
      return static_cast<unsigned>(lo << -Q) & kMask;
    } else if constexpr (Q >= 64) {
      return static_cast<unsigned>(hi >> (Q - 64)) & kMask;
    } else if constexpr (Q + W > 64) {
      return static_cast<unsigned>((lo >> Q) | (hi << (64 - Q))) & kMask;
    } else {
      return static_cast<unsigned>(lo >> Q) & kMask;
    }
  }

  template <std::size_t... I>
  static void encode(const UuidBytes& value, const Alphabet& a, char* out,
                     std::index_sequence<I...>) noexcept {
    const std::uint64_t hi = load_big_endian(value.data());
    const std::uint64_t lo = load_big_endian(value.data() + 8);
    ((out[I] = a.digit[take<q(static_cast<int>(I))>(hi, lo)]), ...);
  }

  // The digits as a number of N * W bits in three groups of G, G and R
  // digits, each a 64-bit word built from independent table reads (no
  // chain from digit to digit): g0 holds the top G * W bits.
  static constexpr int kG = 60 / W;
  static constexpr int kR = N - 2 * kG;
  static constexpr int kShift1 = W * kR - Tail;          // where g1 starts in the 128
  static constexpr int kShift0 = W * (N - kG) - Tail;    // where g0 starts
  static constexpr int kLead = N * W - 128 - Tail;       // zero bits on top of the number
  static_assert(kR > 0 && kR <= kG && kShift1 > 0 && kShift1 < 64 && kShift0 >= 64 &&
                kShift0 < 128 && kLead >= 0 && kLead < W);

  template <std::size_t... I>
  [[gnu::always_inline]] static std::uint64_t group(const unsigned char* p, const Alphabet& a,
                                                    std::uint8_t& seen, std::index_sequence<I...>) noexcept {
    std::uint64_t g = 0;
    ((g |= std::uint64_t{a.value[p[I]]} << (W * (sizeof...(I) - 1 - I))), ...);
    ((seen |= a.value[p[I]]), ...);
    return g;
  }

  static std::optional<UuidBytes> decode(const unsigned char* p, const Alphabet& a) noexcept {
    std::uint8_t seen = 0;
    const std::uint64_t g0 = group(p, a, seen, std::make_index_sequence<kG>{});
    const std::uint64_t g1 = group(p + kG, a, seen, std::make_index_sequence<kG>{});
    const std::uint64_t g2 = group(p + 2 * kG, a, seen, std::make_index_sequence<kR>{});
    if (seen & 0x80) return std::nullopt;
    // The padding bits at the end and the zero bits on top must be zero.
    if ((g2 & ((std::uint64_t{1} << Tail) - 1)) != 0 || (g0 >> (kG * W - kLead)) != 0) return std::nullopt;
    const std::uint64_t lo = (g2 >> Tail) | (g1 << kShift1);
    const std::uint64_t hi = (g1 >> (64 - kShift1)) | (g0 << (kShift0 - 64));
    UuidBytes value;
    store_big_endian(hi, value.data());
    store_big_endian(lo, value.data() + 8);
    return value;
  }

  static void encode(const UuidBytes& value, const Alphabet& a, char* out) noexcept {
    encode(value, a, out, std::make_index_sequence<N>{});
  }
  static std::optional<UuidBytes> decode(const char* data, const Alphabet& a) noexcept {
    return decode(reinterpret_cast<const unsigned char*>(data), a);
  }
};

using Base32Hex = PowerOfTwo<5, 26, 2>;
using Crockford = PowerOfTwo<5, 26, 0>;
using Base64Url = PowerOfTwo<6, 22, 4>;

// Base58: the number in four 32-bit limbs, most significant first, taken
// five digits at a time (58^5 < 2^32): 2 + 4 * 5 = 22 digits, and
// 58^22 > 2^128 > 58^21.
constexpr std::uint64_t kBase58Group = 58ull * 58 * 58 * 58 * 58;
static_assert(kBase58Group < (1ull << 32));

void encode_base58(const UuidBytes& value, char* out) noexcept {
  std::uint32_t limb[4];
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t* p = value.data() + 4 * k;
    limb[k] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }
  char* end = out + 22;
  for (int group = 0; group < 4; ++group) {
    std::uint64_t rest = 0;
    for (int k = 0; k < 4; ++k) {
      const std::uint64_t current = (rest << 32) | limb[k];
      limb[k] = static_cast<std::uint32_t>(current / kBase58Group);
      rest = current % kBase58Group;
    }
    for (int j = 0; j < 5; ++j) {
      *--end = kBase58.digit[rest % 58];
      rest /= 58;
    }
  }
  // What is left is below 2^128 / 58^20 < 58^2, in the last limb.
  *--end = kBase58.digit[limb[3] % 58];
  *--end = kBase58.digit[limb[3] / 58];
}

// The number that digits 0 to 21, digit(i), spell (digit 0 the most
// significant), or nothing when it is 2^128 or more.
template <class Digit>
[[gnu::always_inline]] inline std::optional<UuidBytes> base58_number(Digit&& digit) noexcept {
  std::uint32_t limb[4] = {0, 0, 0, static_cast<std::uint32_t>(digit(0) * 58u + digit(1))};
  for (int group = 0; group < 4; ++group) {
    std::uint64_t carry = 0;
    for (int j = 0; j < 5; ++j) carry = carry * 58 + digit(2 + 5 * group + j);
    for (int k = 3; k >= 0; --k) {
      const std::uint64_t current = limb[k] * kBase58Group + carry;
      limb[k] = static_cast<std::uint32_t>(current);
      carry = current >> 32;
    }
    if (carry != 0) return std::nullopt;  // 2^128 or more
  }
  UuidBytes value;
  store_big_endian((std::uint64_t{limb[0]} << 32) | limb[1], value.data());
  store_big_endian((std::uint64_t{limb[2]} << 32) | limb[3], value.data() + 8);
  return value;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Uint128;

// The digits at p[first..first + Count) as one number, most significant
// first, and the OR of their table values (0x80 set when one is no digit).
template <std::size_t Count>
[[gnu::always_inline]] inline std::uint64_t base58_group(const unsigned char* p, std::size_t first,
                                                         std::uint8_t& seen) noexcept {
  std::uint64_t g = 0;
  for (std::size_t i = 0; i < Count; ++i) {
    const std::uint8_t d = kBase58.value[p[first + i]];
    seen |= d;
    g = g * 58 + d;
  }
  return g;
}

// The padded text of 22 characters: digits 0-1, 2-11 and 12-21 as three
// 64-bit numbers (58^10 < 2^64), joined in 128 bits, where only the last
// product and sum can pass 2^128 - 1, which is refused.
std::optional<UuidBytes> base58_padded(const unsigned char* p) noexcept {
  constexpr std::uint64_t k58To10 = 430804206899405824ull;  // 58^10
  std::uint8_t seen = 0;
  const std::uint64_t g0 = base58_group<2>(p, 0, seen);
  const std::uint64_t g1 = base58_group<10>(p, 2, seen);
  const std::uint64_t g2 = base58_group<10>(p, 12, seen);
  if (seen & 0x80) return std::nullopt;
  const Uint128 top = Uint128{g0} * k58To10 + g1;  // below 58^12 < 2^71
  const Uint128 low = Uint128{static_cast<std::uint64_t>(top)} * k58To10;
  const Uint128 high = Uint128{static_cast<std::uint64_t>(top >> 64)} * k58To10;  // below 2^66
  if ((high >> 64) != 0) return std::nullopt;
  const Uint128 shifted = high << 64;
  Uint128 value = low + shifted;
  if (value < low) return std::nullopt;
  value += g2;
  if (value < g2) return std::nullopt;
  UuidBytes out;
  store_big_endian(static_cast<std::uint64_t>(value >> 64), out.data());
  store_big_endian(static_cast<std::uint64_t>(value), out.data() + 8);
  return out;
}
#endif

// Reads the padded text of 22 characters, or the text of `length` 16 to 21
// characters that base58 tools write for 16 bytes: one '1' per leading zero
// byte, then the digits of the number. Either is read as the number it
// spells (the short text as if padded with '1's to 22), and the short one
// only where its '1's are exactly the value's leading zero bytes, so that
// each text a tool writes is read and no other text of that length is. The
// padded text, the common one, is read where it stands.
std::optional<UuidBytes> decode_base58(const char* data, std::size_t length) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
#if defined(__SIZEOF_INT128__)
  if (length == 22) return base58_padded(p);
#endif
  const std::size_t pad = 22 - length;
  std::uint8_t digits[22] = {};
  std::uint8_t seen = 0;
  for (std::size_t i = 0; i < length; ++i) seen |= digits[pad + i] = kBase58.value[p[i]];
  if (seen & 0x80) return std::nullopt;
  const std::optional<UuidBytes> value = base58_number([&digits](int i) { return digits[i]; });
  if (!value) return std::nullopt;
  std::size_t ones = 0;
  while (ones < length && p[ones] == '1') ++ones;
  std::size_t zero_bytes = 0;
  while (zero_bytes < value->size() && (*value)[zero_bytes] == 0) ++zero_bytes;
  if (ones != zero_bytes) return std::nullopt;
  return value;
}

}  // namespace

void spell_uuid(const UuidBytes& value, Spelling spelling, bool upper, char* out) noexcept {
  switch (spelling) {
    case Spelling::kBase32Hex:
      return Base32Hex::encode(value, upper ? kBase32HexUpper : kBase32HexLower, out);
    case Spelling::kCrockford:
      return Crockford::encode(value, upper ? kCrockfordUpper : kCrockfordLower, out);
    case Spelling::kUlid:
      return Crockford::encode(value, kCrockfordUpper, out);
    case Spelling::kBase58:
      return encode_base58(value, out);
    case Spelling::kBase64Url:
      return Base64Url::encode(value, kBase64Url, out);
  }
}

std::optional<UuidBytes> read_spelling(Spelling spelling, const char* data,
                                       std::size_t length) noexcept {
  if (spelling == Spelling::kBase58) {
    if (length < kBase58ShortestLength || length > spelling_length(spelling)) return std::nullopt;
    return decode_base58(data, length);
  }
  if (length != spelling_length(spelling)) return std::nullopt;
  switch (spelling) {
    case Spelling::kBase32Hex: return Base32Hex::decode(data, kBase32HexUpper);
    case Spelling::kCrockford:
    case Spelling::kUlid: return Crockford::decode(data, kCrockfordUpper);
    case Spelling::kBase58: break;  // read above
    case Spelling::kBase64Url: return Base64Url::decode(data, kBase64Url);
  }
  return std::nullopt;
}

bool is_typeid_prefix(std::string_view prefix) noexcept {
  if (prefix.empty()) return true;
  if (prefix.size() > kTypeIdPrefixMax || prefix.front() == '_' || prefix.back() == '_') return false;
  for (char c : prefix) {
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

void spell_typeid(const UuidBytes& value, std::string_view prefix, char* out) noexcept {
  if (!prefix.empty()) {
    std::memcpy(out, prefix.data(), prefix.size());
    out += prefix.size();
    *out++ = '_';
  }
  Crockford::encode(value, kCrockfordLower, out);
}

std::optional<TypeIdText> read_typeid(const char* data, std::size_t length) noexcept {
  std::string_view prefix;
  if (length < kTypeIdSuffixLength || length > kTypeIdMaxLength) return std::nullopt;
  if (length != kTypeIdSuffixLength) {
    const std::size_t separator = length - kTypeIdSuffixLength - 1;
    if (separator == 0 || data[separator] != '_') return std::nullopt;
    prefix = std::string_view(data, separator);
    if (!is_typeid_prefix(prefix)) return std::nullopt;
  }
  std::optional<UuidBytes> value = Crockford::decode(data + length - kTypeIdSuffixLength, kTypeIdSuffix);
  if (!value) return std::nullopt;
  return TypeIdText{prefix, *value};
}

std::optional<UuidBytes> read_typeid_of(std::string_view prefix, const char* data,
                                        std::size_t length) noexcept {
  if (length != typeid_length(prefix)) return std::nullopt;
  if (!prefix.empty()) {
    // Byte by byte: a prefix is short, and a call of memcmp costs more.
    for (std::size_t k = 0; k < prefix.size(); ++k) {
      if (data[k] != prefix[k]) return std::nullopt;
    }
    if (data[prefix.size()] != '_') return std::nullopt;
  }
  return Crockford::decode(data + length - kTypeIdSuffixLength, kTypeIdSuffix);
}

UuidHalves uuid_halves(const UuidBytes& value) noexcept {
  return UuidHalves{static_cast<std::int64_t>(load_big_endian(value.data())),
                    static_cast<std::int64_t>(load_big_endian(value.data() + 8))};
}

UuidBytes uuid_from_halves(std::int64_t msb, std::int64_t lsb) noexcept {
  UuidBytes value;
  store_big_endian(static_cast<std::uint64_t>(msb), value.data());
  store_big_endian(static_cast<std::uint64_t>(lsb), value.data() + 8);
  return value;
}

}  // namespace morvi
