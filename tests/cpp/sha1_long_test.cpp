// SHA-1 of messages whose bit length no longer fits 32 bits: from 2^29 bytes
// on, the length field of the padding needs its high word. The message is
// streamed in blocks of 1 MiB made on the fly, so the test holds no more than
// one block. The digest was computed once with Python's hashlib over the same
// bytes (the generator is written out there identically).
#include "uuid/sha1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvi {
namespace {

std::string hex(const Sha1Digest& digest) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t byte : digest) {
    out += digits[byte >> 4];
    out += digits[byte & 15];
  }
  return out;
}

// Block k of the message: byte i is ((i * 2654435761) >> 13) mod 256, and the
// first 8 bytes hold k, little-endian. Python:
//   base = bytearray(((i * 2654435761) >> 13) & 0xff for i in range(1 << 20))
//   block k = k.to_bytes(8, 'little') + base[8:]
// fed in order and cut at the message length.
TEST(Sha1Long, MessageOfTwoToThe29BytesAndMore) {
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  constexpr std::uint64_t kLength = (std::uint64_t{1} << 29) + 3;
  std::vector<std::uint8_t> block(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) {
    block[i] = static_cast<std::uint8_t>((std::uint64_t{i} * 2654435761u) >> 13);
  }
  Sha1 h;
  std::uint64_t fed = 0;
  for (std::uint64_t k = 0; fed < kLength; ++k) {
    for (int b = 0; b < 8; ++b) block[b] = static_cast<std::uint8_t>(k >> (8 * b));
    const std::size_t take = kLength - fed < kBlock ? static_cast<std::size_t>(kLength - fed) : kBlock;
    h.update(block.data(), take);
    fed += take;
  }
  EXPECT_EQ(hex(h.finish()), "97c56b41d86aaa6720bd2bc74af279258f07ea42");
}

}  // namespace
}  // namespace morvi
