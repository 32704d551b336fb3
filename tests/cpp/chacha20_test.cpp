#include "uuid/chacha20.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "uuid/seeded.h"

namespace morvi {
namespace {

std::vector<std::uint8_t> hex(const std::string& text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

struct KeyNonce {
  std::uint8_t key[32];
  std::uint8_t nonce[12];
};

KeyNonce rfc_key(const std::string& nonce_hex) {
  KeyNonce k{};
  for (int i = 0; i < 32; ++i) k.key[i] = static_cast<std::uint8_t>(i);
  const std::vector<std::uint8_t> nonce = hex(nonce_hex);
  std::memcpy(k.nonce, nonce.data(), 12);
  return k;
}

// RFC 8439 section 2.3.2 (key 00..1f) and appendix A.1, test vectors 1 and
// 2 (zero key and nonce, blocks 0 and 1).
TEST(ChaCha20Block, RfcTestVectors) {
  struct Case {
    bool zero_key;
    std::uint32_t counter;
    const char* nonce;
    const char* block;
  };
  const Case cases[] = {
      {false, 1, "000000090000004a00000000",
       "10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
       "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"},
      {true, 0, "000000000000000000000000",
       "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
       "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586"},
      {true, 1, "000000000000000000000000",
       "9f07e7be5551387a98ba977c732d080dcb0f29a048e3656912c6533e32ee7aed"
       "29b721769ce64e43d57133b074d839d531ed1f28510afb45ace10a1f4b794d6f"},
  };
  for (const Case& c : cases) {
    KeyNonce k = rfc_key(c.nonce);
    if (c.zero_key) std::memset(k.key, 0, sizeof k.key);
    std::uint8_t out[64];
    chacha20_block(k.key, c.counter, k.nonce, out);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 64), hex(c.block)) << c.block;
  }
}

// RFC 8439 section 2.4.2: the keystream from block 1 on, XORed with the
// plaintext, handed out in uneven pieces that cross block boundaries.
TEST(ChaCha20Stream, RfcEncryptionVectorInPieces) {
  const std::string plaintext =
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the "
      "future, sunscreen would be it.";
  const std::vector<std::uint8_t> expected = hex(
      "6e2e359a2568f98041ba0728dd0d6981e97e7aec1d4360c20a27afccfd9fae0b"
      "f91b65c5524733ab8f593dabcd62b3571639d624e65152ab8f530c359f0861d8"
      "07ca0dbf500d6a6156a38e088a22b65e52bc514d16ccf806818ce91ab7793736"
      "5af90bbf74a35be6b40b8eedf2785e42874d");
  ASSERT_EQ(plaintext.size(), expected.size());
  const KeyNonce k = rfc_key("000000000000004a00000000");
  ChaCha20Stream stream(k.key, k.nonce, 1);
  std::vector<std::uint8_t> keystream(plaintext.size());
  const std::size_t pieces[] = {0, 1, 15, 48, 16, 34};  // sums to 114
  std::size_t at = 0;
  for (const std::size_t piece : pieces) {
    stream.fill(keystream.data() + at, piece);
    at += piece;
  }
  ASSERT_EQ(at, plaintext.size());
  for (std::size_t i = 0; i < at; ++i) {
    EXPECT_EQ(static_cast<std::uint8_t>(plaintext[i]) ^ keystream[i], expected[i]) << i;
  }
}

// Past block 2^32 - 1 the counter carries into the first nonce word, so the
// stream never returns to block 0.
TEST(ChaCha20Stream, CounterCarriesIntoTheNonce) {
  const KeyNonce k = rfc_key("050000000000004a00000000");
  ChaCha20Stream stream(k.key, k.nonce, 0xffffffffu);
  std::uint8_t got[128];
  stream.fill(got, sizeof got);
  std::uint8_t last[64], carried[64];
  chacha20_block(k.key, 0xffffffffu, k.nonce, last);
  const KeyNonce next = rfc_key("060000000000004a00000000");
  chacha20_block(next.key, 0, next.nonce, carried);
  EXPECT_EQ(0, std::memcmp(got, last, 64));
  EXPECT_EQ(0, std::memcmp(got + 64, carried, 64));
}

// A seed's stream: the key holds the seed in two's complement, least
// significant byte first; a seed that differs only in a high byte gives
// another stream.
TEST(SeedStream, KeyIsTheSeedLittleEndian) {
  std::uint8_t key[32] = {};
  const std::int64_t seed = -2;  // 0xfffffffffffffffe
  key[0] = 0xfe;
  for (int i = 1; i < 8; ++i) key[i] = 0xff;
  const std::uint8_t nonce[12] = {};
  std::uint8_t expected[64];
  chacha20_block(key, 0, nonce, expected);
  std::uint8_t got[64];
  ChaCha20Stream stream = seed_stream(seed);
  stream.fill(got, sizeof got);
  EXPECT_EQ(0, std::memcmp(got, expected, 64));

  std::uint8_t a[16], b[16];
  seed_stream(2).fill(a, 16);
  ChaCha20Stream other = seed_stream(std::int64_t{2} << 56);
  other.fill(b, 16);
  EXPECT_NE(0, std::memcmp(a, b, 16));
}

}  // namespace
}  // namespace morvi
