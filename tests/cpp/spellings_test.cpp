// The short spellings, TypeIDs, the GUID byte order, the 64-bit halves and
// the strict rule (uuid/spellings.h).
#include "uuid/spellings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "inspect/parse.h"

namespace morvi {
namespace {

// Dereferences the parse result without a check, so pass only text that parse_uuid_text accepts; a
// literal with a typo has no value to return.
UuidBytes uuid(const char* text) { return *parse_uuid_text(text, std::strlen(text)); }

// The buffer must have its full length before the call, because spell_uuid writes through a raw
// pointer. '?' belongs to none of the five alphabets, so a place left unwritten shows up in the
// comparison.
std::string spelled(const UuidBytes& value, Spelling spelling, bool upper = false) {
  std::string out(spelling_length(spelling), '?');
  spell_uuid(value, spelling, upper, &out[0]);
  return out;
}

// Passes the string's own size rather than a C string, so a NUL inside the text reaches the
// decoder as an ordinary byte.
std::optional<UuidBytes> read(Spelling spelling, const std::string& text) {
  return read_spelling(spelling, text.data(), text.size());
}

// Values that touch every bit pattern the codecs treat apart: the ends, one
// bit at either end, and a splitmix64 stream.
std::vector<UuidBytes> sample_values() {
  std::vector<UuidBytes> values = {kNilUuid, kMaxUuid};
  UuidBytes top{};
  top[0] = 0x80;
  UuidBytes bottom{};
  // Byte 0 is the most significant, so this value is the integer 1 and the one above is 2^127. The
  // 1 tells the base32 paddings apart: base32hex pads after the value and ends in 4 (001 plus two
  // zero bits), while Crockford pads before it and ends in 1.
  bottom[15] = 0x01;
  values.push_back(top);
  values.push_back(bottom);
  // The seed is fixed, so each run tests the same 2004 values and a failure can be repeated.
  std::uint64_t state = 0x243f6a8885a308d3ull;
  for (int n = 0; n < 2000; ++n) {
    UuidBytes v;
    for (int half = 0; half < 2; ++half) {
      // Only the running sum is carried to the next draw; the mixing below works on the copy in z
      // and must not feed back into state.
      std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      z ^= z >> 31;
      // Each 64-bit output fills eight bytes, lowest byte first: the first output gives bytes 0 to
      // 7, the second bytes 8 to 15.
      for (int i = 0; i < 8; ++i) v[8 * half + i] = static_cast<std::uint8_t>(z >> (8 * i));
    }
    values.push_back(v);
  }
  return values;
}

// The round-trip test walks this list, so a spelling missing here is not round-tripped. The tables
// of refused texts are separate and need their own rows.
constexpr Spelling kAll[] = {Spelling::kBase32Hex, Spelling::kCrockford, Spelling::kUlid,
                             Spelling::kBase58, Spelling::kBase64Url};

// Known texts, from RFC 4648's definitions and TypeID's published
// example, computed independently with Python's base64 and integers.
TEST(Spellings, KnownTexts) {
  // There is no ULID column: the test derives that text by upper-casing the Crockford one.
  struct Case {
    const char* uuid;
    const char* base32hex;
    const char* crockford;
    const char* base58;
    const char* base64url;
  };
  // The all-ones row shows where spare bits go. Base32hex has 25 full digits and 3 bits left, so
  // it ends in 11100, which is S; base64url has 21 full digits and 2 bits left, ending in 110000,
  // which is w. Crockford puts its spare bits in front, so its first digit is at most 7.
  const Case cases[] = {
      {"00000000-0000-0000-0000-000000000000", "00000000000000000000000000",
       "00000000000000000000000000", "1111111111111111111111", "AAAAAAAAAAAAAAAAAAAAAA"},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", "VVVVVVVVVVVVVVVVVVVVVVVVVS",
       "7zzzzzzzzzzzzzzzzzzzzzzzzz", "YcVfxkQb6JRzqk5kF2tNLv", "_____________________w"},
      {"01890a5d-ac96-774b-bcce-b302099a8057", "064GKNDCIPRKNF6EMC10J6K0AS",
       "01h455vb4pex5vsknk084sn02q", "1BzmjTFLHWXwiSK4y3H5iW", "AYkKXayWd0u8zrMCCZqAVw"},
      {"5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8", "BKVO3GL7SH5HJ3J31GNPMUI1R0",
       "2x7y0w59z49ccrwrrc5ydqmger", "CWrMEQc31oM3T28CunDYPH", "XT-BwqfkSxmOYwwvm3pB2A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uuid);
    const UuidBytes value = uuid(c.uuid);
    // The table holds this column in capitals, so upper is passed here; the other columns match
    // the default case.
    EXPECT_EQ(spelled(value, Spelling::kBase32Hex, true), c.base32hex);
    EXPECT_EQ(spelled(value, Spelling::kCrockford), c.crockford);
    std::string ulid = c.crockford;
    std::transform(ulid.begin(), ulid.end(), ulid.begin(), [](char ch) { return static_cast<char>(std::toupper(ch)); });
    EXPECT_EQ(spelled(value, Spelling::kUlid), ulid);
    // ULID text comes out in capitals even when upper is false, unlike Crockford, which follows
    // the flag.
    EXPECT_EQ(spelled(value, Spelling::kUlid, false), spelled(value, Spelling::kCrockford, true));
    EXPECT_EQ(spelled(value, Spelling::kBase58), c.base58);
    EXPECT_EQ(spelled(value, Spelling::kBase64Url), c.base64url);
  }
}

TEST(Spellings, RoundTripInEitherCaseAndSortAsTheBytes) {
  const std::vector<UuidBytes> values = sample_values();
  for (Spelling spelling : kAll) {
    // In base58 and base64url the case of a letter is part of its value, so the round trip with
    // upper set also proves that the flag does not fold their letters.
    for (bool upper : {false, true}) {
      for (const UuidBytes& v : values) {
        const std::string text = spelled(v, spelling, upper);
        ASSERT_EQ(read(spelling, text), v) << text;
      }
    }
  }
  // Crockford and ULID decoding take either case, base32hex too.
  EXPECT_EQ(read(Spelling::kUlid, "01h455vb4pex5vsknk084sn02q"), uuid("01890a5d-ac96-774b-bcce-b302099a8057"));
  // Reading is wider than writing here: capitals are accepted although the default Crockford text
  // is lower case. TypeID suffixes, tested further down, take lower case only.
  EXPECT_EQ(read(Spelling::kCrockford, "01H455VB4PEX5VSKNK084SN02Q"), uuid("01890a5d-ac96-774b-bcce-b302099a8057"));
  EXPECT_EQ(read(Spelling::kBase32Hex, "064gkndciprknf6emc10j6k0as"), uuid("01890a5d-ac96-774b-bcce-b302099a8057"));

  // These alphabets rise in ASCII order and the texts have a fixed length, so comparing strings
  // compares values. Base64url could not pass: its digit 0 is 'A' and its digit 52 is '0', which
  // sorts before 'A'.
  for (Spelling spelling : {Spelling::kBase32Hex, Spelling::kCrockford, Spelling::kUlid}) {
    for (bool upper : {false, true}) {
      for (std::size_t i = 1; i < values.size(); ++i) {
        // Falling pairs count too: the all-ones value followed by 2^127 gives false, and the texts
        // must then not compare as less either.
        const bool bytes_less = values[i - 1] < values[i];
        ASSERT_EQ(spelled(values[i - 1], spelling, upper) < spelled(values[i], spelling, upper), bytes_less);
      }
    }
  }
}

TEST(Spellings, InvalidTextsAreRefused) {
  struct Case {
    Spelling spelling;
    const char* text;
    const char* why;
  };
  // Several rows sit one step past a valid text. Base32hex T is 11101, whose last bit is padding,
  // where S is 11100. A leading Crockford 8 is worth 8 * 32^25 = 2^128. The base58 text ending in
  // w is the all-ones text ending in v plus one.
  const Case cases[] = {
      {Spelling::kBase32Hex, "VVVVVVVVVVVVVVVVVVVVVVVVVT", "padding bit set"},
      {Spelling::kBase32Hex, "VVVVVVVVVVVVVVVVVVVVVVVVVW", "W is outside the alphabet"},
      {Spelling::kBase32Hex, "0000000000000000000000000", "25 characters"},
      {Spelling::kBase32Hex, "000000000000000000000000000", "27 characters"},
      {Spelling::kBase32Hex, "0000000000000000000000000=", "padding character"},
      {Spelling::kCrockford, "80000000000000000000000000", "2^128"},
      {Spelling::kCrockford, "zzzzzzzzzzzzzzzzzzzzzzzzzz", "over 128 bits"},
      {Spelling::kCrockford, "0000000000000000000000000I", "alias I"},
      {Spelling::kCrockford, "0000000000000000000000000l", "alias l"},
      {Spelling::kCrockford, "0000000000000000000000000O", "alias O"},
      {Spelling::kCrockford, "0000000000000000000000000U", "U"},
      {Spelling::kCrockford, "0000000000000-000000000000", "hyphen"},
      {Spelling::kUlid, "8ZZZZZZZZZZZZZZZZZZZZZZZZZ", "over 128 bits"},
      {Spelling::kUlid, "01H455VB4PEX5VSKNK084SN02", "25 characters"},
      {Spelling::kBase58, "YcVfxkQb6JRzqk5kF2tNLw", "2^128"},
      {Spelling::kBase58, "YcVfxkQb6JS11111111111", "over 2^128 by its top twelve digits alone"},
      {Spelling::kBase58, "zzzzzzzzzzzzzzzzzzzzzz", "far over 128 bits"},
      {Spelling::kBase58, "0111111111111111111111", "0 is outside the alphabet"},
      {Spelling::kBase58, "I111111111111111111111", "I is outside the alphabet"},
      {Spelling::kBase58, "l111111111111111111111", "l is outside the alphabet"},
      {Spelling::kBase58, "111111111111111111111", "21 ones: more than 16 zero bytes"},
      {Spelling::kBase58, "111111111111111", "15 characters"},
      {Spelling::kBase58, "11111111111111112", "16 ones before the value 1, which has 15 zero bytes"},
      {Spelling::kBase58, "2111111111111111", "no one, but five zero bytes"},
      {Spelling::kBase58, "11BzmjTFLHWXwiSK4y3H5iW", "23 characters"},
      {Spelling::kBase64Url, "_____________________x", "padding bit set"},
      {Spelling::kBase64Url, "AAAAAAAAAAAAAAAAAAAAAB", "padding bit set"},
      {Spelling::kBase64Url, "AAAAAAAAAAAAAAAAAAAA+A", "+ is standard base64"},
      {Spelling::kBase64Url, "AAAAAAAAAAAAAAAAAAAAAA==", "padded"},
      {Spelling::kBase64Url, "AAAAAAAAAAAAAAAAAAAAA", "21 characters"},
  };
  // The texts become strings by their C length, so a row cannot hold a NUL byte; that case is
  // built by hand after the loop.
  for (const Case& c : cases) {
    EXPECT_FALSE(read(c.spelling, c.text).has_value()) << c.text << ": " << c.why;
  }
  // A NUL byte or a byte above 0x7f is no digit either.
  std::string text(22, 'A');
  text[5] = '\0';
  EXPECT_FALSE(read(Spelling::kBase64Url, text).has_value());
  // 0xC1 is 'A' (0x41) with the top bit set, so a decoder that dropped the top bit would wrongly
  // accept it.
  text[5] = static_cast<char>(0xC1);
  EXPECT_FALSE(read(Spelling::kBase64Url, text).has_value());
}

// Validity is tested once per text, over groups of digits: a byte outside
// the alphabet is refused wherever it stands, in every group, NUL and bytes
// from 0x80 up included.
TEST(Spellings, ANonDigitAtAnyPlaceIsRefused) {
  struct Case {
    Spelling spelling;
    const char* strays;  // bytes outside the alphabet, besides NUL and 0x80-0xff
  };
  const Case cases[] = {{Spelling::kBase32Hex, "WwZz=-"}, {Spelling::kCrockford, "IiLlOoUu-"},
                        {Spelling::kUlid, "IiLlOoUu-"},   {Spelling::kBase58, "0IOl+/"},
                        {Spelling::kBase64Url, "+/=."}};
  const UuidBytes value = uuid("5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8");
  for (const Case& c : cases) {
    // The NUL is added by count, since within a literal it would end the string early.
    const std::string strays = std::string(c.strays) + std::string(1, '\0') + "\x80\xc1\xff";
    const std::string text = spelled(value, c.spelling);
    // The unchanged text must read back first; otherwise the refusals below would prove nothing
    // about the changed byte.
    ASSERT_EQ(read(c.spelling, text), value);
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char stray : strays) {
        // Starts from a fresh copy each time, so exactly one place is wrong and no earlier stray
        // can cause the refusal.
        std::string bad = text;
        bad[at] = stray;
        EXPECT_FALSE(read(c.spelling, bad).has_value()) << bad << " at " << at;
      }
    }
  }
  std::string typeid_text(typeid_length("user"), '?');
  spell_typeid(value, "user", &typeid_text[0]);
  // Starts at 5 to skip "user_", leaving the 26 suffix digits. A and Z count as strays here
  // because the suffix must be lower case.
  for (std::size_t at = 5; at < typeid_text.size(); ++at) {
    for (char stray : std::string("ILOUAZ-") + std::string(1, '\0') + "\xff") {
      std::string bad = typeid_text;
      bad[at] = stray;
      EXPECT_FALSE(read_typeid(bad.data(), bad.size()).has_value()) << bad;
      EXPECT_FALSE(read_typeid_of("user", bad.data(), bad.size()).has_value()) << bad;
    }
  }
}

// Base58 as other tools write 16 bytes: one '1' per leading zero byte, then
// the digits, without padding. Texts from npm's bs58.
TEST(Spellings, Base58ReadsTheUnpaddedTextOfOtherTools) {
  EXPECT_EQ(read(Spelling::kBase58, "1111111111111111"), kNilUuid);
  EXPECT_EQ(read(Spelling::kBase58, "BzmjTFLHWXwiSK4y3H5iW"), uuid("01890a5d-ac96-774b-bcce-b302099a8057"));
  EXPECT_EQ(read(Spelling::kBase58, "1111111111111112"), uuid("00000000-0000-0000-0000-000000000001"));
  // Every count of leading zero bytes, before the smallest and the largest
  // next byte: the short text reads back, and with one '1' fewer it is
  // refused; with one more it is refused, or is the padded text (22).
  for (std::size_t zeros = 0; zeros < 16; ++zeros) {
    for (std::uint8_t next : {std::uint8_t{0x01}, std::uint8_t{0xff}}) {
      UuidBytes value{};
      value[zeros] = next;
      // These bytes run from 0x5b to 0x69 and are never zero, so the value has exactly `zeros`
      // leading zero bytes.
      for (std::size_t k = zeros + 1; k < 16; ++k) value[k] = static_cast<std::uint8_t>(0x5a + k);
      const std::string padded = spelled(value, Spelling::kBase58);
      // Swaps the padding for one '1' per zero byte. With zeros = 15 and next = 1, the padded text
      // is 21 ones and a 2, and the short text is 15 ones and a 2. A non-zero digit always exists,
      // because next is not zero.
      const std::string short_text = std::string(zeros, '1') + padded.substr(padded.find_first_not_of('1'));
      SCOPED_TRACE(short_text);
      EXPECT_EQ(read(Spelling::kBase58, short_text), value);
      // With no leading zero byte there is no '1' to take away; cutting the first character would
      // remove a real digit.
      if (zeros > 0) EXPECT_FALSE(read(Spelling::kBase58, short_text.substr(1)).has_value());
      const std::optional<UuidBytes> longer = read(Spelling::kBase58, "1" + short_text);
      // One more '1' on 21 characters makes the 22 of the padded form, which is valid. This
      // happens for zeros = 0 and next = 0x01, whose value has 21 digits; with next = 0xff it has
      // 22, and the extra '1' makes 23.
      if (short_text.size() == 21) {
        EXPECT_EQ(longer, value);
      } else {
        EXPECT_FALSE(longer.has_value());
      }
    }
  }
}

TEST(TypeId, KnownTextPrefixesAndRoundTrip) {
  const UuidBytes value = uuid("01890a5d-ac96-774b-bcce-b302099a8057");
  // Covers the empty prefix, a single letter and underscores inside the prefix, so the reader must
  // split at the last underscore, not the first.
  for (const char* prefix : {"", "user", "a", "my_long_type", "ab_c_d"}) {
    std::string text(typeid_length(prefix), '?');
    spell_typeid(value, prefix, &text[0]);
    // An empty prefix drops the underscore as well, leaving the bare 26-character suffix.
    const std::string expected =
        (*prefix ? std::string(prefix) + "_" : std::string()) + "01h455vb4pex5vsknk084sn02q";
    EXPECT_EQ(text, expected);
    const std::optional<TypeIdText> back = read_typeid(text.data(), text.size());
    // Must stop the test here on failure, since the next lines dereference the result.
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->prefix, prefix);
    EXPECT_EQ(back->value, value);
  }
  // 63 letters is the longest prefix accepted; the next test refuses 64. The length passed below
  // adds 27 for the underscore and the 26 suffix digits.
  const std::string longest(63, 'x');
  EXPECT_TRUE(is_typeid_prefix(longest));
  EXPECT_TRUE(read_typeid((longest + "_01h455vb4pex5vsknk084sn02q").c_str(), 63 + 27).has_value());
}

TEST(TypeId, InvalidTextsAreRefused) {
  // The bare suffix is a valid TypeID with an empty prefix, but the same suffix after a lone
  // underscore is not, so each value has one spelling per prefix.
  const char* cases[] = {
      "01H455VB4PEX5VSKNK084SN02Q",       // upper-case suffix
      "user_01H455VB4PEX5VSKNK084SN02Q",  // upper-case suffix
      "User_01h455vb4pex5vsknk084sn02q",  // upper-case prefix
      "_01h455vb4pex5vsknk084sn02q",      // empty prefix
      "_user_01h455vb4pex5vsknk084sn02q",  // prefix starts with '_'
      "user__01h455vb4pex5vsknk084sn02q",  // prefix ends with '_'
      "us3r_01h455vb4pex5vsknk084sn02q",  // digit in the prefix
      "us-r_01h455vb4pex5vsknk084sn02q",  // hyphen in the prefix
      "user-01h455vb4pex5vsknk084sn02q",  // no underscore
      "user_81h455vb4pex5vsknk084sn02q",  // over 128 bits
      "user_01h455vb4pex5vsknk084sn02",   // 25-character suffix
      "user_01h455vb4pex5vsknk084sn02qq",  // 27-character suffix
      "user_01h455vb4pex5vsknk084sn0iq",  // alias i
      "",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(read_typeid(text, std::strlen(text)).has_value()) << text;
  }
  const std::string too_long = std::string(64, 'x') + "_01h455vb4pex5vsknk084sn02q";
  EXPECT_FALSE(read_typeid(too_long.data(), too_long.size()).has_value());
  EXPECT_FALSE(is_typeid_prefix(std::string(64, 'x')));
}

// The reader with a required prefix gives what the general reader gives
// where its prefix is the one required, and nothing elsewhere.
TEST(TypeId, ReadingWithARequiredPrefixAgreesWithTheGeneralReader) {
  // Many texts are near misses of "user": another last letter, one letter fewer or more, a hyphen
  // for the underscore, or no separator. Requiring "use" also meets "user_...", which starts with
  // the prefix but has no underscore after it.
  const char* texts[] = {
      "01h455vb4pex5vsknk084sn02q",       "user_01h455vb4pex5vsknk084sn02q",
      "my_type_01h455vb4pex5vsknk084sn02q", "a_7zzzzzzzzzzzzzzzzzzzzzzz",
      "user-01h455vb4pex5vsknk084sn02q",  "usex_01h455vb4pex5vsknk084sn02q",
      "use_01h455vb4pex5vsknk084sn02q",   "userr_01h455vb4pex5vsknk084sn02q",
      "user_81h455vb4pex5vsknk084sn02q",  "user_01H455VB4PEX5VSKNK084SN02Q",
      "user_01h455vb4pex5vsknk084sn0iq",  "_01h455vb4pex5vsknk084sn02q",
      "user01h455vb4pex5vsknk084sn02q",   "x01h455vb4pex5vsknk084sn02q",
      "",
  };
  for (const char* prefix : {"", "user", "my_type", "a", "use"}) {
    for (const char* text : texts) {
      const std::optional<TypeIdText> general = read_typeid(text, std::strlen(text));
      // The prefix is looked at only when the general reader gave a value. Two empty optionals
      // compare equal, so refusals must agree as well as values.
      const std::optional<UuidBytes> expected =
          general && general->prefix == prefix ? std::optional<UuidBytes>(general->value) : std::nullopt;
      EXPECT_EQ(read_typeid_of(prefix, text, std::strlen(text)), expected) << prefix << " / " << text;
    }
  }
}

TEST(Layouts, GuidOrderHalvesAndStrictRule) {
  // .NET: new Guid("00112233-4455-6677-8899-aabbccddeeff").ToByteArray()
  // is 33 22 11 00 55 44 77 66 88 99 aa bb cc dd ee ff.
  const UuidBytes value = uuid("00112233-4455-6677-8899-aabbccddeeff");
  // The first three groups are reversed, 4, 2 and 2 bytes wide, and the last eight bytes stay put.
  // Reversing twice restores the order, so the same function converts both ways.
  const UuidBytes guid{0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                       0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  EXPECT_EQ(guid_swapped(value), guid);
  EXPECT_EQ(guid_swapped(guid), value);

  // Java: the halves are signed.
  const UuidHalves halves = uuid_halves(uuid("fedcba98-7654-3210-0123-456789abcdef"));
  EXPECT_EQ(halves.msb, static_cast<std::int64_t>(0xfedcba9876543210ull));
  // The first byte, 0xfe, has its top bit set, so the upper half is negative as a signed number
  // although the UUID's bytes compare as unsigned.
  EXPECT_LT(halves.msb, 0);
  EXPECT_EQ(halves.lsb, 0x0123456789abcdefll);
  // The samples include halves with the sign bit set, such as the all-ones value, whose halves are
  // both -1; joining them must not let sign extension spill into other bytes.
  for (const UuidBytes& v : sample_values()) {
    const UuidHalves h = uuid_halves(v);
    ASSERT_EQ(uuid_from_halves(h.msb, h.lsb), v);
  }

  struct Case {
    const char* text;
    bool standard;
  };
  // The version is the first digit of the third group, and 1 and 8 are the ends of the accepted
  // range. The variant is the top of the fourth group: b is 1011 and passes, while 7 (0111), c
  // (1100) and e (1110) do not start with 10. The nil and all-ones values pass as whole values
  // despite their version digits, so nil with one bit set is refused.
  const Case cases[] = {
      {"00000000-0000-0000-0000-000000000000", true},  {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},
      {"01890a5d-ac96-174b-bcce-b302099a8057", true},  {"01890a5d-ac96-874b-bcce-b302099a8057", true},
      {"01890a5d-ac96-074b-bcce-b302099a8057", false},  // version 0
      {"01890a5d-ac96-974b-bcce-b302099a8057", false},  // version 9
      {"01890a5d-ac96-f74b-bcce-b302099a8057", false},  // version 15
      {"01890a5d-ac96-774b-7cce-b302099a8057", false},  // NCS variant
      {"01890a5d-ac96-774b-ccce-b302099a8057", false},  // Microsoft variant
      {"01890a5d-ac96-774b-ecce-b302099a8057", false},  // future variant
      {"00000000-0000-0000-0000-000000000001", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_standard_uuid(uuid(c.text)), c.standard) << c.text;
}

}  // namespace
}  // namespace morvi
