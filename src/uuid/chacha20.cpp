/*
 * Turns a key, nonce and counter into 64-byte blocks and deals them out as a continuous byte
 * stream. A stream object keeps its own copies of key and nonce, and makes a block only when a
 * request finds the current one used up. Each fill therefore changes the object's state, and the
 * bytes depend on the total drawn before, not on how the requests were split.
 */
#include "uuid/chacha20.h"

#include <algorithm>
#include <cstring>

#include "uuid/block_hash.h"

namespace morvi {

namespace {

// RFC 8439 section 2.1.
inline void quarter_round(std::uint32_t (&x)[16], int a, int b, int c, int d) noexcept {
  x[a] += x[b]; x[d] = rotl32(x[d] ^ x[a], 16);
  x[c] += x[d]; x[b] = rotl32(x[b] ^ x[c], 12);
  x[a] += x[b]; x[d] = rotl32(x[d] ^ x[a], 8);
  x[c] += x[d]; x[b] = rotl32(x[b] ^ x[c], 7);
}

}  // namespace

void chacha20_block(const std::uint8_t (&key)[32], std::uint32_t counter,
                    const std::uint8_t (&nonce)[12], std::uint8_t (&out)[64]) noexcept {
  // Section 2.3: the constants "expand 32-byte k", the key, the counter and
  // the nonce; twenty rounds, alternately on columns and diagonals; then the
  // input added to the result word by word.
  std::uint32_t state[16] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
  for (int i = 0; i < 8; ++i) state[4 + i] = load_le32(key + 4 * i);
  state[12] = counter;
  for (int i = 0; i < 3; ++i) state[13 + i] = load_le32(nonce + 4 * i);
  std::uint32_t x[16];
  std::memcpy(x, state, sizeof x);
  for (int round = 0; round < 10; ++round) {
    quarter_round(x, 0, 4, 8, 12);
    quarter_round(x, 1, 5, 9, 13);
    quarter_round(x, 2, 6, 10, 14);
    quarter_round(x, 3, 7, 11, 15);
    quarter_round(x, 0, 5, 10, 15);
    quarter_round(x, 1, 6, 11, 12);
    quarter_round(x, 2, 7, 8, 13);
    quarter_round(x, 3, 4, 9, 14);
  }
  // The rounds alone can be run backwards; adding the saved input, modulo 2^32, is what stops a
  // block from revealing the key.
  for (int i = 0; i < 16; ++i) store_le32(x[i] + state[i], out + 4 * i);
}

ChaCha20Stream::ChaCha20Stream(const std::uint8_t (&key)[32], const std::uint8_t (&nonce)[12],
                               std::uint32_t counter) noexcept
    : counter_(counter) {
  std::memcpy(key_, key, sizeof key_);
  std::memcpy(nonce_, nonce, sizeof nonce_);
}

void ChaCha20Stream::next_block() noexcept {
  chacha20_block(key_, counter_, nonce_, block_);
  used_ = 0;
  // The counter moves on after use, so block 0xffffffff is still made with the old nonce before
  // the carry.
  if (++counter_ == 0) store_le32(load_le32(nonce_) + 1, nonce_);
}

void ChaCha20Stream::fill(std::uint8_t* data, std::size_t length) noexcept {
  while (length > 0) {
    if (used_ == sizeof block_) next_block();
    // A first request for 100 bytes takes 64, then 36 from a second block, leaving 28 for the next
    // call.
    const std::size_t take = std::min(length, sizeof block_ - used_);
    std::memcpy(data, block_ + used_, take);
    used_ += take;
    data += take;
    length -= take;
  }
}

}  // namespace morvi
