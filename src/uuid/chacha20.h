// ChaCha20 as RFC 8439 defines it: the block function (section 2.3) and its
// keystream, a block counter running from a given start (section 2.4). It
// serves the seeded random streams of tests and examples (uuid/seeded.h);
// the same key gives the same bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvi {

// The 64-byte block for a 256-bit key, a 32-bit block counter and a 96-bit
// nonce (RFC 8439 section 2.3.2): key and nonce as bytes, read as
// little-endian words.
void chacha20_block(const std::uint8_t (&key)[32], std::uint32_t counter,
                    const std::uint8_t (&nonce)[12], std::uint8_t (&out)[64]) noexcept;

// The keystream for a key and nonce from block `counter` on, handed out in
// pieces of any size: the bytes of consecutive fill() calls are consecutive
// bytes of the stream. Past block 2^32 - 1 the counter carries into the
// nonce's first word (read as a little-endian integer), so the stream does
// not repeat within 2^64 blocks.
class ChaCha20Stream {
 public:
  ChaCha20Stream(const std::uint8_t (&key)[32], const std::uint8_t (&nonce)[12],
                 std::uint32_t counter = 0) noexcept;

  void fill(std::uint8_t* data, std::size_t length) noexcept;

 private:
  void next_block() noexcept;

  std::uint8_t key_[32];
  std::uint8_t nonce_[12];
  std::uint32_t counter_;
  std::uint8_t block_[64];
  std::size_t used_ = sizeof block_;  // bytes of block_ already handed out
};

}  // namespace morvi
