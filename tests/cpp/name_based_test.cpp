#include "uuid/name_based.h"

#include <gtest/gtest.h>

#include <string>

#include "uuid/uuid.h"

namespace morvi {
namespace {

// 6ba7b810-9dad-11d1-80b4-00c04fd430c8, the DNS namespace of RFC 9562.
constexpr UuidBytes kDnsNamespace{0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                                  0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};

std::string canonical(const UuidBytes& value) {
  std::string out(kCanonicalLength, '?');
  format_canonical(value, &out[0]);
  return out;
}

// Names are exact bytes with an explicit length: an embedded NUL is hashed,
// and the Latin-1 and UTF-8 spellings of "café" are different names. A
// 40-byte name makes the message 56 bytes, so its padding needs a second
// block. Expected values beyond the first four computed with Python's uuid.
TEST(DeriveV5, DnsNamespace) {
  struct Case {
    std::string name;
    const char* expected;
  };
  const Case cases[] = {
      {"abc", "6cb8e707-0fc5-5f55-88d4-d4fed43e64a8"},
      {"", "4ebd0208-8328-5d69-8c44-ec50939c0967"},
      {"NA", "8b5dcc67-03c9-51a8-8bf9-2246877b4b37"},
      {"www.example.com", "2ed6657d-e927-568b-95e1-2665a8aea6a2"},
      {std::string("a\0b", 3), "0a63f66b-e02f-5d2d-9fd4-aad819cf5352"},
      {"caf\xe9", "35458c3d-2495-59d1-a8be-24be6f13ee69"},
      {"caf\xc3\xa9", "5e2e2331-a683-5e18-b56d-666e31574b41"},
      {std::string(40, 'x'), "e56fd57a-7633-5e1d-8f80-70e05ac413e5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical(derive_v5(kDnsNamespace, c.name.data(), c.name.size())), c.expected)
        << "name of " << c.name.size() << " bytes: \"" << c.name << '"';
  }
}

// RFC 9562 appendix A.2 gives the first; the others were computed with
// Python's uuid module (uuid3 over the same bytes).
TEST(DeriveV3, DnsNamespace) {
  struct Case {
    std::string name;
    const char* expected;
  };
  const Case cases[] = {
      {"www.example.com", "5df41881-3aed-3515-88a7-2f4a814cf09e"},
      {"", "c87ee674-4ddc-3efe-a74e-dfe25da5d7b3"},
      {std::string("a\0b", 3), "002a0ada-f547-375a-bab5-896a11d1927e"},
      {"caf\xe9", "86a70564-d794-309d-b95c-03b1827ce83e"},
      {"caf\xc3\xa9", "f658bdc1-094e-346d-8373-1cd586a2bccd"},
      {std::string(40, 'x'), "86fe7d7e-7301-3ac7-88ce-33c35da4750e"},
      {std::string(48, 'x'), "0ab17325-9505-3328-9d17-eff4a7e95f21"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical(derive_v3(kDnsNamespace, c.name.data(), c.name.size())), c.expected)
        << "name of " << c.name.size() << " bytes: \"" << c.name << '"';
  }
}

// Version 8 and the name-based versions set only the six version and variant
// bits: all-zero and all-one input show every other bit kept, whatever was
// in the version and variant places before.
TEST(WithVersion, SetsSixBitsAndKeepsTheRest) {
  EXPECT_EQ(canonical(with_version(kNilUuid, 8)), "00000000-0000-8000-8000-000000000000");
  EXPECT_EQ(canonical(with_version(kMaxUuid, 8)), "ffffffff-ffff-8fff-bfff-ffffffffffff");
  EXPECT_EQ(canonical(with_version(kDnsNamespace, 3)), "6ba7b810-9dad-31d1-80b4-00c04fd430c8");
  UuidBytes mixed = kDnsNamespace;
  mixed[6] = 0xf5;
  mixed[8] = 0x4a;  // the NCS variant
  EXPECT_EQ(canonical(with_version(mixed, 8)), "6ba7b810-9dad-85d1-8ab4-00c04fd430c8");
}

}  // namespace
}  // namespace morvi
