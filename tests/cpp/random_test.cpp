// Version-4 layout, the batch loop and the entropy rules of every platform.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "uuid/abort.h"
#include "uuid/entropy.h"
#include "uuid/entropy_rules.h"
#include "uuid/generate.h"
#include "uuid/uuid.h"

namespace morvi {
namespace {

std::string canonical(const UuidBytes& value) {
  char text[kCanonicalLength];
  format_canonical(value, text);
  return std::string(text, kCanonicalLength);
}

// Serves 0x00, 0x01, ... in order and fails from call `fail_at` (1-based) on.
struct CountingRandom {
  int calls = 0;
  int fail_at = 0;
  std::uint8_t next = 0;
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) {
    ++calls;
    if (fail_at != 0 && calls >= fail_at) return EntropyError{5};
    for (std::size_t i = 0; i < length; ++i) data[i] = next++;
    return std::nullopt;
  }
};

TEST(CanonicalText, FormatsBytesInIndexOrder) {
  UuidBytes counting{};
  for (int i = 0; i < 16; ++i) counting[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(canonical(counting), "00010203-0405-0607-0809-0a0b0c0d0e0f");
  EXPECT_EQ(canonical(kNilUuid), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(canonical(kMaxUuid), "ffffffff-ffff-ffff-ffff-ffffffffffff");
}

TEST(Version4, ReversesTheDrawAndSetsVersionAndVariant) {
  CountingRandom random;
  EXPECT_EQ(canonical(generate_v4(random)), "0f0e0d0c-0b0a-4908-8706-050403020100");
  EXPECT_EQ(random.calls, 1);

  // All-ones draws keep every random bit and only clear the fixed ones.
  auto ones = [](std::uint8_t* data, std::size_t length) -> std::optional<EntropyError> {
    std::memset(data, 0xff, length);
    return std::nullopt;
  };
  EXPECT_EQ(canonical(generate_v4(ones)), "ffffffff-ffff-4fff-bfff-ffffffffffff");
}

TEST(Version4, FailedDrawAbortsWithTheOsCode) {
  CountingRandom random;
  random.fail_at = 1;
  try {
    generate_v4(random);
    FAIL() << "no abort";
  } catch (const Abort& abort) {
    EXPECT_EQ(abort.message, "could not retrieve random bytes for uuid: OS Error: 5");
  }
}

TEST(GenerateBatch, CountsAndOrder) {
  auto never = [] {};
  for (int n : {0, -1, -2147483647 - 1}) {
    CountingRandom random;
    auto values = generate_batch(n, [&] { return generate_v4(random); }, never);
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(random.calls, 0) << "n = " << n;
  }
  CountingRandom random;
  auto values = generate_batch(3, [&] { return generate_v4(random); }, never);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(random.calls, 3);
  EXPECT_EQ(canonical(values[0]), "0f0e0d0c-0b0a-4908-8706-050403020100");
  EXPECT_EQ(canonical(values[1]), "1f1e1d1c-1b1a-4918-9716-151413121110");
}

TEST(GenerateBatch, AbortInTheMiddleLeavesNoResult) {
  CountingRandom random;
  random.fail_at = 3;
  EXPECT_THROW(generate_batch(5, [&] { return generate_v4(random); }, [] {}), Abort);
  EXPECT_EQ(random.calls, 3);
}

TEST(GenerateBatch, PollsEveryInterval) {
  int polls = 0;
  auto values = generate_batch(3 * kPollInterval, [] { return kNilUuid; }, [&] { ++polls; });
  EXPECT_EQ(values.size(), static_cast<std::size_t>(3 * kPollInterval));
  EXPECT_EQ(polls, 3);
}

TEST(OsRandom, FillsAndDiffers) {
  EXPECT_EQ(fill_random(nullptr, 0), std::nullopt);
  std::set<std::string> seen;
  OsRandom os;
  for (int i = 0; i < 1000; ++i) {
    std::string text = canonical(generate_v4(os));
    EXPECT_EQ(text[14], '4');
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos);
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 1000u);
  // Larger than one getentropy() request, so the chunking is exercised.
  std::uint8_t big[1000] = {};
  ASSERT_EQ(fill_random(big, sizeof big), std::nullopt);
  int zeros = 0;
  for (std::uint8_t b : big) zeros += b == 0;
  EXPECT_LT(zeros, 30);
}

TEST(EntropyRules, WindowsStatusAndChunks) {
  struct Case {
    std::uint32_t status;
    bool filled;
    std::uint32_t code;
  };
  const Case cases[] = {
      {0x00000000u, true, 0},          {0x40000000u, true, 0x40000000u},
      {0x80000005u, true, 0x00000005u}, {0xBFFFFFFFu, true, 0x3FFFFFFFu},
      {0xC0000000u, false, 0x40000000u}, {0xC000000Du, false, 1073741837u},
      {0xFFFFFFFFu, false, 0x7FFFFFFFu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bcrypt_status_filled(c.status), c.filled) << std::hex << c.status;
    EXPECT_EQ(entropy_code_from_status(c.status), c.code) << std::hex << c.status;
  }
  EXPECT_EQ(bcrypt_chunk_length(16), 16u);
  EXPECT_EQ(bcrypt_chunk_length(0xFFFFFFFFull), 0xFFFFFFFFull);
  EXPECT_EQ(bcrypt_chunk_length(0x100000000ull), 0xFFFFFFFFull);
  EXPECT_EQ(bcrypt_chunk_length(0x100000000ull - 0xFFFFFFFFull), 1u);
}

TEST(EntropyError, Describes) {
  EXPECT_EQ(describe(EntropyError{1073741837u}), "OS Error: 1073741837");
}

}  // namespace
}  // namespace morvi
