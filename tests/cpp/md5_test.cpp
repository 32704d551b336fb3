#include "uuid/md5.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "uuid/uuid.h"

namespace morvi {
namespace {

std::string hex(const Md5Digest& digest) {
  std::string out(2 * digest.size(), '?');
  format_hex(digest.data(), digest.size(), &out[0]);
  return out;
}

// Bytes that differ from their neighbours, so a byte dropped, doubled or
// moved changes the digest.
std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return out;
}

// The test suite of RFC 1321, appendix A.5.
TEST(Md5, Rfc1321Suite) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(md5(c.message.data(), c.message.size())), c.digest) << '"' << c.message << '"';
  }
}

// Up to 55 bytes the length field fits in the last block, from 56 on it needs
// one more; 64 and 65 start a second message block. One million 'a' is fed
// at once, in chunks that are no multiple of the block size, and byte by
// byte. Digests computed with Python's hashlib.
TEST(Md5, PaddingBoundariesAndLongMessages) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {55, "52c0e574e1198de5fe3f8f11440dcb1b"}, {56, "46c9907fc908ee68b1e7b8e71286a518"},
      {63, "a62f6d59e837867693f042f5b8f5a236"}, {64, "7160b8fb5e9e4023d549c3971fbaeead"},
      {65, "70bd662e7aefbda85a0f7244167b7897"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> message = pattern(c.length);
    EXPECT_EQ(hex(md5(message.data(), message.size())), c.digest) << "length " << c.length;
  }
  const std::string million(1000000, 'a');
  for (std::size_t chunk : {million.size(), std::size_t{1000}, std::size_t{1}}) {
    Md5 h;
    for (std::size_t at = 0; at < million.size(); at += chunk) h.update(million.data() + at, chunk);
    EXPECT_EQ(hex(h.finish()), "7707d6ae4e027c70eea2a935c2296f21") << "chunk " << chunk;
  }
}

// Every split of a 150-byte message into 2 and into 3 updates (empty pieces
// included) gives the one digest, with one object reused throughout, so
// finish() must leave a fresh state behind.
TEST(Md5, SplitInvariance) {
  const std::vector<std::uint8_t> message = pattern(150);
  const std::string expected = "67b90e1e5204b9c03936b9de7170903a";
  const std::uint8_t* p = message.data();
  const std::size_t n = message.size();
  ASSERT_EQ(hex(md5(p, n)), expected);

  Md5 h;
  for (std::size_t i = 0; i <= n; ++i) {
    for (std::size_t j = i; j <= n; ++j) {
      h.update(p, i);
      h.update(p + i, j - i);
      h.update(p + j, n - j);
      ASSERT_EQ(hex(h.finish()), expected) << "split at " << i << " and " << j;
    }
  }
}

}  // namespace
}  // namespace morvi
