// Checks parse_uuid_text against a second, deliberately different statement of
// the accepted grammar: four layout templates matched character by character,
// with digits found by searching a string rather than through a table. For an
// accepted text it also checks the round trip through the canonical text.
// Where the parser reads 16 bytes at a time (inspect/parse_vector.h), the
// first 36 and 32 bytes of any input also go through both the vector and the
// scalar parser, which must agree.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "inspect/parse.h"
#include "uuid/uuid.h"

namespace {

// 'H' stands for one hex digit; every other template byte must match exactly.
constexpr std::string_view kTemplates[] = {
    "HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH",
    "HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH",
    "{HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH}",
    "urn:uuid:HHHHHHHH-HHHH-HHHH-HHHH-HHHHHHHHHHHH",
};

constexpr char kDigits[] = "0123456789abcdefABCDEF";

// Value of a hex digit byte, or -1.
int digit_value(unsigned char c) {
  if (c == 0) return -1;
  const void* hit = std::memchr(kDigits, c, sizeof kDigits - 1);
  if (hit == nullptr) return -1;
  const int index = static_cast<int>(static_cast<const char*>(hit) - kDigits);
  return index < 16 ? index : index - 6;
}

struct Expected {
  morvi::UuidBytes value;
  std::string canonical;  // the lower-cased hyphenated body
};

std::optional<Expected> match(const unsigned char* data, std::size_t size) {
  for (std::string_view form : kTemplates) {
    if (form.size() != size) continue;
    Expected e{};
    int digits = 0;
    bool ok = true;
    for (std::size_t i = 0; i < size && ok; ++i) {
      if (form[i] != 'H') {
        ok = data[i] == static_cast<unsigned char>(form[i]);
        continue;
      }
      const int v = digit_value(data[i]);
      if (v < 0) {
        ok = false;
        continue;
      }
      if (digits % 2 == 0) {
        e.value[digits / 2] = static_cast<std::uint8_t>(v << 4);
      } else {
        e.value[digits / 2] = static_cast<std::uint8_t>(e.value[digits / 2] | v);
      }
      if (digits == 8 || digits == 12 || digits == 16 || digits == 20) e.canonical += '-';
      e.canonical += "0123456789abcdef"[v];
      ++digits;
    }
    if (ok) return e;
  }
  return std::nullopt;
}

}  // namespace

namespace {

void same(const std::optional<morvi::UuidBytes>& a, const std::optional<morvi::UuidBytes>& b) {
  if (a.has_value() != b.has_value() || (a && *a != *b)) __builtin_trap();
}

void vector_agrees_with_scalar(const std::uint8_t* data, std::size_t size) {
  using namespace morvi::parse_detail;
  if constexpr (kVectorParse) {
    if (size >= 36) {
      same(parse_hyphenated(data), parse_hyphenated_scalar(data));
      same(parse_hyphenated<kLowerDigit>(data), parse_hyphenated_scalar<kLowerDigit>(data));
    }
    if (size >= 32) same(parse_simple(data), parse_simple_scalar(data));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vector_agrees_with_scalar(data, size);
  const std::optional<morvi::UuidBytes> parsed =
      morvi::parse_uuid_text(reinterpret_cast<const char*>(data), size);
  const std::optional<Expected> expected = match(data, size);

  if (parsed.has_value() != expected.has_value()) __builtin_trap();
  if (!parsed) return 0;
  if (*parsed != expected->value) __builtin_trap();

  char text[morvi::kCanonicalLength];
  morvi::format_canonical(*parsed, text);
  if (std::string_view(text, sizeof text) != expected->canonical) __builtin_trap();
  const std::optional<morvi::UuidBytes> again = morvi::parse_uuid_text(text, sizeof text);
  if (!again || *again != *parsed) __builtin_trap();
  return 0;
}
