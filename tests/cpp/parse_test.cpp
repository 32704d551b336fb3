#include "inspect/parse.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/fields.h"
#include "uuid/abort.h"
#include "uuid/text.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

// The two strings below spell these same bytes and have to change together with them. Byte 6 is
// 0x4b, so the version is 4, which the field tests rely on.
constexpr UuidBytes kRef{0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                         0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8};
const std::string kRefHyphenated = "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8";
const std::string kRefSimple = "5d3f81c2a7e44b198e630c2f9b7a41d8";

// Takes the text by value, so the shared reference strings stay unchanged. at() throws for a
// position past the end, so a mistyped index in a case cannot write outside the string.
std::string with_byte(std::string text, std::size_t at, char byte) {
  text.at(at) = byte;
  return text;
}

std::string canonical(const UuidBytes& value) {
  std::string out(kCanonicalLength, '\0');
  format_canonical(value, out.data());
  return out;
}

// Puts a refusal and a value into one comparable type. "refused" can never equal a value, which is
// always 32 hex digits.
std::string hex(const std::optional<UuidBytes>& value) {
  if (!value) return "refused";
  std::string out(32, '\0');
  format_hex(value->data(), value->size(), out.data());
  return out;
}

// The text is a std::string and not a C string because some cases contain a NUL, and its size is
// what reaches the parser. An empty expected value means the text must be refused.
struct ParseCase {
  const char* what;
  std::string text;
  std::optional<UuidBytes> expected;
};

TEST(ParseUuidText, AcceptsTheFourFormsAndRefusesLookAlikes) {
  const std::optional<UuidBytes> refused;
  const std::vector<ParseCase> cases = {
      // The four forms, any case.
      {"hyphenated", kRefHyphenated, kRef},
      {"upper case", "5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8", kRef},
      {"mixed case", "5d3f81c2-A7e4-4B19-8e63-0C2f9b7a41d8", kRef},
      {"simple", kRefSimple, kRef},
      {"simple upper case", "5D3F81C2A7E44B198E630C2F9B7A41D8", kRef},
      {"braced", "{" + kRefHyphenated + "}", kRef},
      {"braced upper case", "{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}", kRef},
      {"urn", "urn:uuid:" + kRefHyphenated, kRef},
      {"urn upper-case digits", "urn:uuid:5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8", kRef},
      {"nil", "00000000-0000-0000-0000-000000000000", kNilUuid},
      {"nil simple", std::string(32, '0'), kNilUuid},
      {"max", "ffffffff-ffff-ffff-ffff-ffffffffffff", kMaxUuid},
      {"max upper braced", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", kMaxUuid},
      {"max urn", "urn:uuid:ffffffff-ffff-ffff-ffff-ffffffffffff", kMaxUuid},

      // Wrappers that are not ours.
      {"upper-case urn prefix", "URN:UUID:" + kRefHyphenated, refused},
      {"urn prefix wrong in its last byte", "urn:uuid;" + kRefHyphenated, refused},
      {"urn prefix wrong in its first byte", "Urn:uuid:" + kRefHyphenated, refused},
      {"braced simple (34)", "{" + kRefSimple + "}", refused},
      {"urn simple (41)", "urn:uuid:" + kRefSimple, refused},
      {"urn braced (47)", "urn:uuid:{" + kRefHyphenated + "}", refused},
      {"round brackets", "(" + kRefHyphenated + ")", refused},
      {"open brace only", "{" + kRefHyphenated + ")", refused},
      {"close brace only", "(" + kRefHyphenated + "}", refused},
      {"leading space", " " + kRefHyphenated, refused},
      {"trailing tab", kRefHyphenated + "\t", refused},
      {"trailing newline", kRefHyphenated + "\n", refused},
      {"space inside 38 bytes", " " + kRefHyphenated + " ", refused},
      {"empty", "", refused},
      {"not-a-uuid", "not-a-uuid", refused},
      {"one digit short", kRefHyphenated.substr(0, 35), refused},

      // Hyphens: all four places are checked, in every hyphenated form.
      {"misplaced hyphen", "5d3f81c-2a7e4-4b19-8e63-0c2f9b7a41d8", refused},
      {"hyphen 13 replaced", with_byte(kRefHyphenated, 13, '0'), refused},
      {"hyphen 18 replaced", with_byte(kRefHyphenated, 18, '_'), refused},
      {"hyphen 23 replaced", with_byte(kRefHyphenated, 23, '0'), refused},
      {"braced, misplaced hyphen", "{5d3f81c2a-7e4-4b19-8e63-0c2f9b7a41d8}", refused},
      {"urn, hyphen 23 replaced", "urn:uuid:" + with_byte(kRefHyphenated, 23, 'a'), refused},
      {"simple holding a hyphen", "5d3f81c2-a7e44b198e630c2f9b7a41d", refused},

      // A non-digit in each group of four, at varying lanes of the group.
      {"group 0", with_byte(kRefHyphenated, 0, 'g'), refused},
      {"group 1", with_byte(kRefHyphenated, 7, 'G'), refused},
      {"group 2", with_byte(kRefHyphenated, 10, ':'), refused},
      {"group 3", with_byte(kRefHyphenated, 17, '/'), refused},
      {"group 4", with_byte(kRefHyphenated, 21, '@'), refused},
      {"group 5", with_byte(kRefHyphenated, 24, '`'), refused},
      {"group 6", with_byte(kRefHyphenated, 30, ' '), refused},
      {"group 7", with_byte(kRefHyphenated, 35, 'g'), refused},
      {"braced, last digit", "{" + with_byte(kRefHyphenated, 35, 'x') + "}", refused},
      {"braced, first digit", "{" + with_byte(kRefHyphenated, 0, 'x') + "}", refused},
      {"urn, first digit", "urn:uuid:" + with_byte(kRefHyphenated, 0, 'z'), refused},
      {"urn, last digit", "urn:uuid:" + with_byte(kRefHyphenated, 35, 'z'), refused},
      {"simple, first pair", with_byte(kRefSimple, 1, 'g'), refused},
      {"simple, last pair", with_byte(kRefSimple, 30, 'g'), refused},

      // Bytes beyond ASCII are never digits.
      {"UTF-8 e-acute for the last two digits", "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41\xC3\xA9",
       refused},
      {"single 0xFF", with_byte(kRefHyphenated, 2, '\xFF'), refused},
      {"single 0x80 in simple", with_byte(kRefSimple, 16, '\x80'), refused},
      {"NUL in simple", with_byte(kRefSimple, 31, '\0'), refused},
  };
  // Both overloads run on every case, so pointer with length and string_view must agree on
  // acceptance and on the bytes.
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(hex(parse_uuid_text(c.text.data(), c.text.size())), hex(c.expected));
    EXPECT_EQ(hex(parse_uuid_text(std::string_view(c.text))), hex(c.expected));
  }
}

// Every byte value in every lane position of a group and of a pair: accepted
// exactly for the 22 hex digit bytes, with the digit's value.
TEST(ParseUuidText, DigitClassIsExactlyTheTwentyTwoHexBytes) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    // Stays -1 for a byte that is no hex digit. The expected value is worked out here by plain
    // ranges, independently of the parser.
    int value = -1;
    if (b >= '0' && b <= '9') value = b - '0';
    if (b >= 'a' && b <= 'f') value = b - 'a' + 10;
    if (b >= 'A' && b <= 'F') value = b - 'A' + 10;
    SCOPED_TRACE("byte " + std::to_string(b));

    // The high digit of byte 4 (hyphenated 9) and the low digit of byte 15.
    const std::optional<UuidBytes> high = parse_uuid_text(with_byte(kRefHyphenated, 9, byte));
    const std::optional<UuidBytes> low = parse_uuid_text(with_byte(kRefSimple, 31, byte));
    // The hyphen belongs here too: it is legal elsewhere in the hyphenated form but not in a
    // digit's place.
    if (value < 0) {
      EXPECT_FALSE(high.has_value());
      EXPECT_FALSE(low.has_value());
      continue;
    }
    UuidBytes want_high = kRef;
    // Only the high nibble changes, as kRef[4] is 0xa7: the byte '3' gives 0x37, and 'f' and 'F'
    // both give 0xf7.
    want_high[4] = static_cast<std::uint8_t>(value << 4 | (kRef[4] & 0x0f));
    UuidBytes want_low = kRef;
    // The mirror case: kRef[15] is 0xd8, so '3' gives 0xd3.
    want_low[15] = static_cast<std::uint8_t>((kRef[15] & 0xf0) | value);
    EXPECT_EQ(hex(high), hex(want_high));
    EXPECT_EQ(hex(low), hex(want_low));
  }
}

// Canonical text, the morvi_uuid vector's storage, reads as the parser reads
// it, and every other text is refused: upper-case digits, the other forms,
// a misplaced hyphen. Each byte is tried at every digit and hyphen place, so
// a place the decoder skips, or a table that admits A-F, shows.
TEST(ParseCanonicalText, OnlyLowerCaseHyphenatedTextIsRead) {
  EXPECT_EQ(hex(parse_canonical_text(kRefHyphenated.data(), kRefHyphenated.size())), hex(kRef));
  for (std::size_t at = 0; at < kRefHyphenated.size(); ++at) {
    const bool hyphen = at == 8 || at == 13 || at == 18 || at == 23;
    for (int b = 1; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      const std::string text = with_byte(kRefHyphenated, at, byte);
      const bool lower_digit = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f');
      const bool accepted = hyphen ? b == '-' : lower_digit;
      const std::optional<UuidBytes> got = parse_canonical_text(text.data(), text.size());
      ASSERT_EQ(got.has_value(), accepted) << "byte " << b << " at " << at;
      if (accepted) EXPECT_EQ(hex(got), hex(parse_uuid_text(text))) << "byte " << b << " at " << at;
    }
  }
  const std::string others[] = {kRefSimple, "{" + kRefHyphenated + "}", "urn:uuid:" + kRefHyphenated,
                                kRefHyphenated.substr(0, 35), kRefHyphenated + "0"};
  for (const std::string& text : others) EXPECT_FALSE(parse_canonical_text(text.data(), text.size())) << text;
  EXPECT_FALSE(parse_canonical_text(nullptr, 0));
}

TEST(ParseUuidText, TextsOfOtherLengthsAreRefusedWithoutBeingRead) {
  // A null pointer is never dereferenced for a refused length.
  for (std::size_t length : {0, 1, 31, 33, 35, 37, 39, 44, 46, 1000}) {
    EXPECT_FALSE(parse_uuid_text(nullptr, length).has_value()) << length;
  }
  // 36 hex digits: the length decides the form, not the content.
  EXPECT_FALSE(parse_uuid_text(std::string(36, 'a')).has_value());
}

// Every form of a value reads back as that value.
// The form of a text and its version digit come from the parser alone: for
// every form, every version digit written in it is read back from its text,
// and lengths of no form name none.
TEST(TextForms, TheParserTellsEachFormAndWhereItsVersionDigitLies) {
  for (const TextForm& form : kTextForms) {
    // Compares addresses, not contents: both lookups must lead to the same table entry.
    EXPECT_EQ(text_form_of(form.length), &text_form(form.style)) << form.name;
    for (int version = 0; version < 16; ++version) {
      UuidBytes value = kRef;
      // Replaces the high nibble of byte 6 and keeps the low one, 0xb: version 9 makes the byte
      // 0x9b. All sixteen digits are tried, not just those of known versions.
      value[6] = static_cast<std::uint8_t>((version << 4) | (value[6] & 0x0f));
      std::string text(form.length, '\0');
      // The flag follows the parity of the version, so each form is written eight times with it
      // and eight times without. The text was sized from form.length, so the returned length must
      // match it exactly.
      ASSERT_EQ(format_uuid(value, form.style, version % 2 == 1, text.data()), form.length);
      ASSERT_EQ(parse_uuid_text(text), value) << text;
      EXPECT_EQ(parsed_text_version(text.data(), text.size()), version) << text;
      // The digit is where the form says, and no other digit is the version.
      text[form.version_digit] = text[form.version_digit] == '0' ? '1' : '0';
      // The changed digit is 1 if it was 0 and 0 otherwise, so the old version can only come back
      // if the parser reads some other position.
      EXPECT_NE(parsed_text_version(text.data(), text.size()), version) << text;
    }
  }
  // Runs one past the longest text, so the upper bound of the length lookup is crossed as well.
  for (std::size_t length = 0; length <= kMaxTextLength + 1; ++length) {
    const bool a_form = length == 32 || length == 36 || length == 38 || length == 45;
    EXPECT_EQ(text_form_of(length) != nullptr, a_form) << length;
  }
}

TEST(ParseUuidText, EveryFormOfRandomValuesRoundTrips) {
  std::mt19937_64 rng(0x6d6f727669ULL);
  for (int i = 0; i < 4096; ++i) {
    UuidBytes value;
    const std::uint64_t hi = rng(), lo = rng();
    // Spreads the two draws over the sixteen bytes, most significant first: k = 0 shifts by 56 and
    // k = 7 by 0. Together the two lines fill the whole value, which starts uninitialised.
    for (int k = 0; k < 8; ++k) {
      value[k] = static_cast<std::uint8_t>(hi >> (56 - 8 * k));
      value[8 + k] = static_cast<std::uint8_t>(lo >> (56 - 8 * k));
    }
    const std::string text = canonical(value);
    // The cast to unsigned char is needed because toupper has undefined behaviour for a negative
    // char.
    const auto to_upper = [](char ch) {
      return static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    };
    std::string upper = text;
    for (char& ch : upper) ch = to_upper(ch);
    std::string mixed = text;
    const std::uint64_t case_bits = rng();
    for (std::size_t j = 0; j < mixed.size(); ++j) {
      // Bit j decides the case of character j, and 64 bits are enough for the 36 characters.
      // Digits and hyphens pass through toupper unchanged.
      if (case_bits >> j & 1) mixed[j] = to_upper(mixed[j]);
    }
    std::string simple;
    for (char ch : text) {
      if (ch != '-') simple += ch;
    }
    // Six spellings of the four forms: the hyphenated one appears in lower, upper and mixed case,
    // the other three in lower case only.
    const std::string forms[] = {text, upper, mixed, simple, "{" + text + "}", "urn:uuid:" + text};
    for (const std::string& form : forms) {
      const std::optional<UuidBytes> parsed = parse_uuid_text(form);
      ASSERT_TRUE(parsed.has_value()) << form;
      ASSERT_EQ(*parsed, value) << form;
    }
  }
}

// The vector parser (parse_vector.h), which parse_uuid_text runs where the
// platform has one, against the scalar one, a digit at a time, which it runs
// elsewhere: the same answer, value and refusal, for every byte at every
// place of a hyphenated body and of simple text (a lane the vector checks
// or packs out of place shows), in both digit tables, and for random bodies
// of digits, hyphens and other bytes.
TEST(ParseVector, AgreesWithTheScalarParserOnEveryByteAtEveryPlace) {
  using namespace parse_detail;
  if (!kVectorParse) GTEST_SKIP() << "no vector parser on this platform: the scalar one is the parser";
  const auto agree = [](const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    if (text.size() == 32) {
      ASSERT_EQ(hex(parse_simple(p)), hex(parse_simple_scalar(p))) << text;
      return;
    }
    ASSERT_EQ(hex(parse_hyphenated(p)), hex(parse_hyphenated_scalar(p))) << text;
    ASSERT_EQ(hex(parse_hyphenated<kLowerDigit>(p)), hex(parse_hyphenated_scalar<kLowerDigit>(p))) << text;
  };
  const std::string upper = "5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8";
  for (const std::string& base : {kRefHyphenated, upper, kRefSimple}) {
    for (std::size_t at = 0; at < base.size(); ++at) {
      for (int b = 0; b < 256; ++b) agree(with_byte(base, at, static_cast<char>(b)));
    }
  }
  static constexpr char kBytes[] = "0123456789abcdefABCDEF-gG/:@`{}\x00\x80\xff";
  std::mt19937_64 rng(0x7665637475ULL);
  for (int i = 0; i < 200000; ++i) {
    std::string text = (i & 1) ? kRefSimple : kRefHyphenated;
    // Mostly digits in place, so that many texts are accepted.
    for (char& ch : text) {
      const std::uint64_t r = rng();
      if (r % 8 == 0) ch = kBytes[(r >> 8) % (sizeof kBytes - 1)];
      else if (r % 8 < 4) ch = "0123456789abcdefABCDEF"[(r >> 8) % 22];
    }
    agree(text);
  }
}

// Runs parse_uuid_arg, expecting it to abort, and returns the abort.
Abort abort_of(std::string_view arg_name, std::string_view text) {
  try {
    parse_uuid_arg(arg_name, text);
  } catch (const Abort& abort) {
    return abort;
  }
  // ADD_FAILURE records the failure and carries on. GoogleTest's fatal assertions return without a
  // value, so they cannot be used in a function that returns an Abort.
  ADD_FAILURE() << "no abort for " << text;
  return Abort{"", "", 0};
}

TEST(ParseUuidArg, ReturnsTheValueOfAnAcceptedText) {
  // The joined string is a temporary that lives until the end of the full expression, so a view of
  // it stays valid during the call.
  EXPECT_EQ(parse_uuid_arg("x", "urn:uuid:" + kRefHyphenated), kRef);
}

TEST(ParseUuidArg, AbortMessageNamesTheArgumentAndRepeatsTheTextVerbatim) {
  EXPECT_EQ(abort_of("x", "zzz").message, "invalid UUID supplied in `x`: zzz");
  EXPECT_EQ(abort_of("x", "").message, "invalid UUID supplied in `x`: ");

  // The literal is split after \xFF because a hex escape takes in all hex digits that follow, and
  // c, a and f are hex digits. The percent sequences show that the text is not treated as a printf
  // format, and the bytes that are not valid UTF-8 must come through unchanged.
  const std::string odd =
      "%s%n\xFF"
      "caf\xC3\xA9\x80";
  const std::string want =
      "invalid UUID supplied in `namespace`: %s%n\xFF"
      "caf\xC3\xA9\x80";
  EXPECT_EQ(abort_of("namespace", odd).message, want);

  // Nothing is cut from a long text, and an embedded NUL is carried like any
  // other byte.
  const std::string long_text = " " + kRefHyphenated + std::string(5000, 'z');
  EXPECT_EQ(abort_of("x", long_text).message, "invalid UUID supplied in `x`: " + long_text);
  // The explicit length keeps all five bytes; built from the literal alone, the string would end
  // at the NUL.
  const std::string with_nul("ab\0cd", 5);
  EXPECT_EQ(abort_of("x", with_nul).message, "invalid UUID supplied in `x`: " + with_nul);
}

TEST(ParseUuidArg, EveryAbortIsRaisedFromOnePlace) {
  // The two texts fail for different reasons, "zzz" by its length and the 36 hyphens by their
  // content, and the argument names differ too. Both must still report the same file and line.
  const Abort a = abort_of("x", "zzz");
  const Abort b = abort_of("namespace", std::string(36, '-'));
  // Searches within the file name instead of comparing it whole, so a leading directory does not
  // matter.
  EXPECT_NE(std::string_view(a.file).find("parse.cpp"), std::string_view::npos) << a.file;
  EXPECT_STREQ(a.file, b.file);
  EXPECT_EQ(a.line, b.line);
  EXPECT_GT(a.line, 0);
}

// Pairs hold the first and last byte of each label's range. The leading bits decide: 0 is ncs, 10
// is rfc4122, 110 is microsoft and 111 is future, so 0xBF and 0xC0 get different labels.
TEST(Fields, VariantLabelAtEachBoundary) {
  const struct {
    std::uint8_t byte8;
    const char* label;
  } cases[] = {{0x00, "ncs"},       {0x7F, "ncs"},       {0x80, "rfc4122"}, {0xBF, "rfc4122"},
               {0xC0, "microsoft"}, {0xDF, "microsoft"}, {0xE0, "future"},  {0xFF, "future"}};
  for (const auto& c : cases) {
    // int{} makes a failure print the byte as a number; streamed directly, a uint8_t would appear
    // as a character.
    EXPECT_STREQ(variant_label(c.byte8), c.label) << int{c.byte8};
  }
}

TEST(Fields, VersionIsTheHighNibbleOfByteSix) {
  EXPECT_EQ(version_of(kNilUuid), 0);
  EXPECT_EQ(version_of(kMaxUuid), 15);
  EXPECT_EQ(version_of(kRef), 4);
  // No check against known versions, no look at the variant.
  EXPECT_EQ(version_of(*parse_uuid_text("5d3f81c2-a7e4-9b19-1e63-0c2f9b7a41d8")), 9);
}

TEST(Fields, HexColumnsAreSlicesOfTheCanonicalText) {
  // Names and order are spelled out here, so renaming or moving a column fails the test.
  const std::string_view names[] = {"canonical",
                                    "version",
                                    "variant",
                                    "time_low",
                                    "time_mid",
                                    "time_hi_and_version",
                                    "clock_seq_hi_and_reserved",
                                    "clock_seq_low",
                                    "node"};
  // Fatal on purpose: the loop below indexes kFieldColumnNames by the length of this list, so the
  // sizes must agree first.
  ASSERT_EQ(kFieldColumnNames.size(), std::size(names));
  for (std::size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(kFieldColumnNames[i], names[i]);

  // Small field values keep their leading zeros; upper-case input comes out
  // lower case.
  const struct {
    const char* input;
    const char* slices[6];
  } cases[] = {
      {"00000001-0002-0003-0405-000000000006",
       {"00000001", "0002", "0003", "04", "05", "000000000006"}},
      {"{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}",
       {"5d3f81c2", "a7e4", "4b19", "8e", "63", "0c2f9b7a41d8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // The slices are taken from the rewritten text, not from the input. That is why the braced
    // upper-case case can use the same offsets and expects lower-case digits.
    const std::string text = canonical(*parse_uuid_text(c.input));
    // Both the expected slices and kHexColumns are in text order. The slices array holds six
    // entries, so a further hex column needs a further entry in both cases.
    for (std::size_t i = 0; i < kHexColumns.size(); ++i) {
      const HexColumn& col = kHexColumns[i];
      // The fourth and fifth slices, such as 8e and 63, touch in the text with no hyphen between
      // them, so only offset and length separate them. col.column leads to the column's name for
      // the failure message.
      EXPECT_EQ(text.substr(col.offset, col.length), c.slices[i]) << kFieldColumnNames[col.column];
    }
  }
}

}  // namespace
}  // namespace morvi
