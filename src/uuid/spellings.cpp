#include "uuid/spellings.h"

#include "uuid/big_endian.h"
#include "uuid/spelling_decode.h"

#include <cstring>
#include <utility>

namespace morvi {

namespace {

using spelling_detail::Alphabet;
using spelling_detail::kBase32HexLower;
using spelling_detail::kBase32HexUpper;
using spelling_detail::kBase58;
using spelling_detail::kBase64Url;
using spelling_detail::kCrockfordLower;
using spelling_detail::kCrockfordUpper;

// Digits of W bits, N of them, read from the 128-bit number hi:lo shifted
// left by Tail bits (the zero padding bits of RFC 4648 at the end; 0 for the
// number itself, whose first digit then has N * W - 128 zero bits on top).
// Digit i holds the bits from Q(i) = W * (N - 1 - i) - Tail upwards.
template <int W, int N, int Tail>
struct PowerOfTwo {
  // N is the smallest digit count that covers the number and its tail: 26 * 5 = 130 bits for 128 +
  // 2, where 25 digits would give only 125. So only the first digit can reach above bit 127.
  static_assert(N * W >= 128 + Tail && (N - 1) * W < 128 + Tail);
  static constexpr unsigned kMask = (1u << W) - 1;
  // For base32hex this runs from 123 for digit 0 down to -2 for digit 25; for crockford from 125
  // to 0. A negative result marks the digit that includes padding bits.
  static constexpr int q(int i) { return W * (N - 1 - i) - Tail; }

  template <int Q>
  [[gnu::always_inline]] static unsigned take(std::uint64_t hi, std::uint64_t lo) noexcept {
    if constexpr (Q < 0) {
      return static_cast<unsigned>(lo << -Q) & kMask;
    } else if constexpr (Q >= 64) {
      return static_cast<unsigned>(hi >> (Q - 64)) & kMask;
    } else if constexpr (Q + W > 64) {
      // The digit straddles the halves: at Q = 60 and W = 5, four bits come from the top of lo and
      // the fifth from bit 0 of hi. The mask drops the rest of hi.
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

  static void encode(const UuidBytes& value, const Alphabet& a, char* out) noexcept {
    encode(value, a, out, std::make_index_sequence<N>{});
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

// Divides the number by 58^5 four times; each remainder yields five digits, so the text is written
// from its end to its start.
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
      // rest is below 58^5 and so below 2^32, which keeps current within 64 bits and its quotient
      // within 32.
      const std::uint64_t current = (rest << 32) | limb[k];
      limb[k] = static_cast<std::uint32_t>(current / kBase58Group);
      rest = current % kBase58Group;
    }
    // Five digits are written even when rest reaches 0 early, because the zeros hold places; the
    // value 0 becomes 22 times '1'.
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

}  // namespace

// The short text of 16 to 21 characters that base58 tools write for 16
// bytes: one '1' per leading zero byte, then the digits of the number. It is
// read as the number it spells, as if padded with '1's to 22, and only where
// its '1's are exactly the value's leading zero bytes, so that each text a
// tool writes is read and no other text of that length is. Where no 128-bit
// type is, the padded text of 22 is read here too, as its number alone: its
// leading '1's are zero digits, not zero bytes.
bool decode_base58_short(const char* data, std::size_t length, UuidBytes& out) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const std::size_t pad = 22 - length;
  std::uint8_t digits[22] = {};
  std::uint8_t seen = 0;
  for (std::size_t i = 0; i < length; ++i) seen |= digits[pad + i] = kBase58.value[p[i]];
  if (seen & 0x80) return false;
  const std::optional<UuidBytes> value = base58_number([&digits](int i) { return digits[i]; });
  if (!value) return false;
  if (length == 22) {
    out = *value;
    return true;
  }
  std::size_t ones = 0;
  while (ones < length && p[ones] == '1') ++ones;
  std::size_t zero_bytes = 0;
  while (zero_bytes < value->size() && (*value)[zero_bytes] == 0) ++zero_bytes;
  if (ones != zero_bytes) return false;
  out = *value;
  return true;
}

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
  UuidBytes value;
  bool read = false;
  switch (spelling) {
    case Spelling::kBase32Hex: read = decode_base32hex(data, length, value); break;
    case Spelling::kCrockford:
    case Spelling::kUlid: read = decode_crockford(data, length, value); break;
    case Spelling::kBase58: read = decode_base58(data, length, value); break;
    case Spelling::kBase64Url: read = decode_base64url(data, length, value); break;
  }
  if (!read) return std::nullopt;
  return value;
}

bool is_typeid_prefix(std::string_view prefix) noexcept {
  // Has to precede the next test, because front() and back() are undefined on an empty view.
  if (prefix.empty()) return true;
  if (prefix.size() > kTypeIdPrefixMax || prefix.front() == '_' || prefix.back() == '_') return false;
  for (char c : prefix) {
    if (!((c >= 'a' && c <= 'z') || c == '_')) return false;
  }
  return true;
}

// Does not check prefix: the caller passes a valid one and enough room, such as 4 + 1 + 26 = 31
// bytes for "user".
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
  UuidBytes value;
  if (!decode_typeid_suffix(data + length - kTypeIdSuffixLength, value)) return std::nullopt;
  return TypeIdText{prefix, value};
}

std::optional<UuidBytes> read_typeid_of(std::string_view prefix, const char* data,
                                        std::size_t length) noexcept {
  UuidBytes value;
  if (!decode_typeid_of(prefix, data, length, value)) return std::nullopt;
  return value;
}

UuidHalves uuid_halves(const UuidBytes& value) noexcept {
  // The casts keep the bit pattern: a half whose first byte is 0x80 or more comes out negative,
  // and eight 0xff bytes give -1.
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
