#include "uuid/sha1.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "uuid/uuid.h"

namespace morvi {
namespace {

std::string hex(const Sha1Digest& digest) {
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

// Every test runs on each engine this processor has: the portable code and,
// where it has the SHA extensions, the hardware one.
std::vector<Sha1Engine> available_engines() {
  std::vector<Sha1Engine> engines{Sha1Engine::portable};
  if (sha1_hardware_available()) engines.push_back(Sha1Engine::hardware);
  return engines;
}

class Sha1Test : public ::testing::TestWithParam<Sha1Engine> {
 protected:
  Sha1Digest digest(const void* data, std::size_t length) { return sha1(data, length, GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Engines, Sha1Test, ::testing::ValuesIn(available_engines()),
                         [](const ::testing::TestParamInfo<Sha1Engine>& info) {
                           return info.param == Sha1Engine::portable ? "portable" : "hardware";
                         });

// FIPS 180-4 / RFC 3174 examples.
TEST_P(Sha1Test, KnownMessages) {
  struct Case {
    std::string message;
    const char* digest;
  };
  const Case cases[] = {
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hex(digest(c.message.data(), c.message.size())), c.digest) << '"' << c.message << '"';
  }
}

// One million 'a', fed at once (whole blocks hashed in place), in chunks that
// are no multiple of the block size, and byte by byte.
TEST_P(Sha1Test, MillionA) {
  const std::string message(1000000, 'a');
  for (std::size_t chunk : {message.size(), std::size_t{1000}, std::size_t{1}}) {
    Sha1 h(GetParam());
    for (std::size_t at = 0; at < message.size(); at += chunk) h.update(message.data() + at, chunk);
    EXPECT_EQ(hex(h.finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f") << "chunk " << chunk;
  }
}

// Lengths around the padding boundary: up to 55 bytes the length field fits
// in the last block, from 56 on it needs one more; 64 and 65 start a second
// message block. Digests computed with Python's hashlib.
TEST_P(Sha1Test, PaddingBoundaries) {
  struct Case {
    std::size_t length;
    const char* digest;
  };
  const Case cases[] = {
      {55, "ddf57317ef34bfee3b6df83d359098930eb278bc"},
      {56, "a0d492bb0fc889d0eca3bc137066ab6f4f74f369"},
      {63, "c55856749bef509bdfe6bfebfc7bf4e793e82132"},
      {64, "bede92be29c3874e1b54ddc77988d606fc857a8e"},
      {65, "b05a80522b053d6dc7e0a517d0e70212c7dad11f"},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> message = pattern(c.length);
    EXPECT_EQ(hex(digest(message.data(), message.size())), c.digest) << "length " << c.length;
  }
}

// Every split of a 150-byte message into 2 and into 3 updates (empty pieces
// included) gives the one digest. The same object is reused throughout, so
// this also holds finish() to leaving a fresh state behind.
TEST_P(Sha1Test, SplitInvariance) {
  const std::vector<std::uint8_t> message = pattern(150);
  const std::string expected = "76044d030d3b6ebafc31c2693ff80348197b2333";
  const std::uint8_t* p = message.data();
  const std::size_t n = message.size();
  ASSERT_EQ(hex(digest(p, n)), expected);

  Sha1 h(GetParam());
  for (std::size_t i = 0; i <= n; ++i) {
    h.update(p, i);
    h.update(p + i, n - i);
    ASSERT_EQ(hex(h.finish()), expected) << "split at " << i;
  }
  for (std::size_t i = 0; i <= n; ++i) {
    for (std::size_t j = i; j <= n; ++j) {
      h.update(p, i);
      h.update(p + i, j - i);
      h.update(p + j, n - j);
      ASSERT_EQ(hex(h.finish()), expected) << "split at " << i << " and " << j;
    }
  }
}

// Every length up to several blocks, hashed whole (several blocks per call)
// and in 61-byte pieces (one block at a time, from the buffer), gives the
// portable engine's digest of the whole: the engines are held to each other,
// not only to the known digests above.
TEST_P(Sha1Test, AgreesWithThePortableEngineOnEveryLength) {
  const std::vector<std::uint8_t> message = pattern(700);
  for (std::size_t n = 0; n <= message.size(); ++n) {
    const std::string portable = hex(sha1(message.data(), n, Sha1Engine::portable));
    ASSERT_EQ(hex(digest(message.data(), n)), portable) << "length " << n;
    Sha1 pieces(GetParam());
    for (std::size_t at = 0; at < n; at += 61) {
      pieces.update(message.data() + at, std::min<std::size_t>(61, n - at));
    }
    ASSERT_EQ(hex(pieces.finish()), portable) << "length " << n << " in pieces";
  }
}

}  // namespace
}  // namespace morvi
