/*
 * Checks the text styles of a UUID in two ways: against fixed texts for one reference value, and
 * by sending random values through format_uuid and back through the parser. Both go through one
 * helper, which also checks that the returned length is where the writing stopped.
 */
#include "uuid/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "inspect/parse.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

// The bytes differ from one another and include letters in hex, so a swapped byte or a wrong case
// changes the text.
constexpr UuidBytes kRef{0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                         0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8};
constexpr TextStyle kStyles[] = {TextStyle::kHyphenated, TextStyle::kSimple, TextStyle::kBraced,
                                 TextStyle::kUrn};

std::string text_of(const UuidBytes& value, TextStyle style, bool upper) {
  // The buffer is one longer than the longest style, so a '#' must remain right after the text in
  // each of them.
  std::string out(kMaxTextLength + 1, '#');
  const std::size_t length = format_uuid(value, style, upper, out.data());
  EXPECT_EQ(out[length], '#') << "wrote past its length";
  out.resize(length);
  return out;
}

TEST(FormatUuid, WritesEachStyleInEitherCase) {
  struct Case {
    TextStyle style;
    bool upper;
    const char* text;
  };
  const Case cases[] = {
      {TextStyle::kHyphenated, false, "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"},
      {TextStyle::kHyphenated, true, "5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8"},
      {TextStyle::kSimple, false, "5d3f81c2a7e44b198e630c2f9b7a41d8"},
      {TextStyle::kSimple, true, "5D3F81C2A7E44B198E630C2F9B7A41D8"},
      {TextStyle::kBraced, false, "{5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8}"},
      {TextStyle::kBraced, true, "{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}"},
      {TextStyle::kUrn, false, "urn:uuid:5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"},
      {TextStyle::kUrn, true, "urn:uuid:5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(kRef, c.style, c.upper), c.text);
    // text_length must agree with what was written, since callers can size buffers by it.
    EXPECT_EQ(text_length(c.style), std::string(c.text).size());
  }
  // The two extremes repeat one digit, 'f' or '0', 32 times.
  EXPECT_EQ(text_of(kMaxUuid, TextStyle::kSimple, false), std::string(32, 'f'));
  EXPECT_EQ(text_of(kNilUuid, TextStyle::kSimple, true), std::string(32, '0'));
}

// Every style reads back as the same value, and the lower-case hyphenated text
// is the canonical one.
TEST(FormatUuid, ReadsBackThroughTheParser) {
  // The fixed seed makes the same 20000 values on each run.
  std::mt19937_64 random(20261222);
  for (int round = 0; round < 20000; ++round) {
    UuidBytes value;
    for (auto& byte : value) byte = static_cast<std::uint8_t>(random());
    std::string canonical(kCanonicalLength, '\0');
    format_canonical(value, canonical.data());
    ASSERT_EQ(text_of(value, TextStyle::kHyphenated, false), canonical);
    for (TextStyle style : kStyles) {
      for (bool upper : {false, true}) {
        const std::string text = text_of(value, style, upper);
        const std::optional<UuidBytes> back = parse_uuid_text(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(*back, value) << text;
      }
    }
  }
}

}  // namespace
}  // namespace morvi
