// Checks the spelling decoders (uuid/spellings.h) against a second,
// deliberately different statement of each: digits found by searching the
// alphabet, the number built bit by bit (base32, base64) or by byte-wise
// multiplication (base58), and the TypeID grammar by character classes. The
// first input byte picks the spelling, the rest is the text. An accepted text
// must also be what the encoder writes, up to case where case is free, or for
// short base58 the encoder's text with one '1' per leading zero byte.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "uuid/spellings.h"

namespace {

using morvi::Spelling;
using morvi::UuidBytes;

// Position of c in alphabet, or -1; NUL is never a digit.
int index_of(std::string_view alphabet, char c) {
  if (c == '\0') return -1;
  const std::size_t at = alphabet.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// Bits `width` at a time, most significant first; `lead` zero bits come
// before the 128 and the rest after them must be zero too.
std::optional<UuidBytes> by_bits(std::string_view text, std::string_view alphabet, int width,
                                 std::size_t length, int lead, bool fold) {
  if (text.size() != length) return std::nullopt;
  std::string bits;
  for (char c : text) {
    int d = index_of(alphabet, fold ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : c);
    if (d < 0) return std::nullopt;
    for (int b = width - 1; b >= 0; --b) bits.push_back(((d >> b) & 1) ? '1' : '0');
  }
  for (std::size_t i = 0; i < bits.size(); ++i) {
    const bool inside = i >= static_cast<std::size_t>(lead) && i < static_cast<std::size_t>(lead) + 128;
    if (!inside && bits[i] == '1') return std::nullopt;
  }
  UuidBytes value{};
  for (int i = 0; i < 128; ++i) {
    if (bits[static_cast<std::size_t>(lead + i)] == '1') value[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  return value;
}

constexpr std::string_view kBase58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// The padded text of 22 characters by value; any other text as base58 tools
// decode bytes: one zero byte per leading '1', then the number of the rest in
// as few bytes as it needs, which must come to 16 in all.
std::optional<UuidBytes> base58(std::string_view text) {
  if (text.size() == 22) {
    UuidBytes value{};
    for (char c : text) {
      const int d = index_of(kBase58, c);
      if (d < 0) return std::nullopt;
      unsigned carry = static_cast<unsigned>(d);
      for (int i = 15; i >= 0; --i) {
        const unsigned product = value[static_cast<std::size_t>(i)] * 58u + carry;
        value[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(product & 0xff);
        carry = product >> 8;
      }
      if (carry != 0) return std::nullopt;
    }
    return value;
  }
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  std::string number;  // big-endian bytes, no leading zero byte
  for (char c : text.substr(ones)) {
    const int d = index_of(kBase58, c);
    if (d < 0) return std::nullopt;
    unsigned carry = static_cast<unsigned>(d);
    for (std::size_t i = number.size(); i-- > 0;) {
      const unsigned product = static_cast<unsigned char>(number[i]) * 58u + carry;
      number[i] = static_cast<char>(product & 0xff);
      carry = product >> 8;
    }
    while (carry != 0) {
      number.insert(number.begin(), static_cast<char>(carry & 0xff));
      carry >>= 8;
    }
    if (ones + number.size() > 16) return std::nullopt;
  }
  if (ones + number.size() != 16) return std::nullopt;
  UuidBytes value{};
  for (std::size_t i = 0; i < number.size(); ++i) value[ones + i] = static_cast<std::uint8_t>(number[i]);
  return value;
}

// The text base58 tools write for `value`: morvi's padded text with one '1'
// per leading zero byte in place of its padding.
std::string base58_unpadded(const std::string& padded, const UuidBytes& value) {
  std::size_t zeros = 0;
  while (zeros < 16 && value[zeros] == 0) ++zeros;
  const std::size_t digits = padded.find_first_not_of('1');
  return std::string(zeros, '1') + (digits == std::string::npos ? std::string() : padded.substr(digits));
}

constexpr std::string_view kBase32Hex = "0123456789abcdefghijklmnopqrstuv";
constexpr std::string_view kCrockford = "0123456789abcdefghjkmnpqrstvwxyz";
constexpr std::string_view kBase64Url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::optional<UuidBytes> typeid_value(std::string_view text) {
  std::string_view suffix = text;
  const std::size_t cut = text.rfind('_');
  if (cut != std::string_view::npos) {
    const std::string_view prefix = text.substr(0, cut);
    if (prefix.empty() || prefix.size() > 63 || prefix.front() == '_' || prefix.back() == '_') return std::nullopt;
    for (char c : prefix) {
      if (!std::islower(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
    }
    suffix = text.substr(cut + 1);
  }
  return by_bits(suffix, kCrockford, 5, 26, 2, false);
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int choice = data[0] % 6;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (choice == 5) {
    const std::optional<morvi::TypeIdText> got = morvi::read_typeid(text.data(), text.size());
    const std::optional<UuidBytes> want = typeid_value(text);
    if (got.has_value() != want.has_value() || (got && got->value != *want)) std::abort();
    if (got) {
      std::string again(morvi::typeid_length(got->prefix), '?');
      morvi::spell_typeid(got->value, got->prefix, &again[0]);
      if (again != text) std::abort();
    }
    return 0;
  }
  const auto spelling = static_cast<Spelling>(choice);
  std::optional<UuidBytes> want;
  switch (spelling) {
    case Spelling::kBase32Hex: want = by_bits(text, kBase32Hex, 5, 26, 0, true); break;
    case Spelling::kCrockford:
    case Spelling::kUlid: want = by_bits(text, kCrockford, 5, 26, 2, true); break;
    case Spelling::kBase58: want = base58(text); break;
    case Spelling::kBase64Url: want = by_bits(text, kBase64Url, 6, 22, 0, false); break;
  }
  const std::optional<UuidBytes> got = morvi::read_spelling(spelling, text.data(), text.size());
  if (got.has_value() != want.has_value() || (got && *got != *want)) std::abort();
  if (got) {
    std::string again(morvi::spelling_length(spelling), '?');
    morvi::spell_uuid(*got, spelling, false, &again[0]);
    if (spelling == Spelling::kBase58 && text.size() != again.size()) again = base58_unpadded(again, *got);
    const bool case_free = spelling != Spelling::kBase58 && spelling != Spelling::kBase64Url;
    if (case_free ? lower(again) != lower(std::string(text)) : again != text) std::abort();
  }
  return 0;
}
