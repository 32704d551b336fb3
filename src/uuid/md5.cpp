/*
 * Computes MD5 over a message that arrives in pieces. Input bytes go to the block buffer, which
 * hands 64-byte blocks to compress; each call folds one block into the four-word state, so the
 * blocks must come in message order. Finishing runs the closing blocks through the same function,
 * writes the state out as the digest and then resets, which lets one object hash several messages
 * in turn. The one-shot function wraps that sequence around a local object.
 */
#include "uuid/md5.h"

#include "uuid/block_hash.h"

namespace morvi {

namespace {

// MD5 is little-endian throughout, unlike SHA-1.

// The auxiliary functions of RFC 1321 section 3.4; F and G in forms equal to
// the standard ones with one operation fewer.
#define MORVI_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// A 1 bit in z selects the bit of x, since y ^ (x ^ y) is x; a 0 bit leaves y. For x=1, y=0, z=1
// this gives 0 ^ (1 & 1) = 1.
#define MORVI_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MORVI_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
// Flips each bit of y where x is 1 or z is 0.
#define MORVI_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// One step: a = b + ((a + f(b, c, d) + X[k] + T[i]) <<< s).
#define MORVI_MD5_STEP(f, a, b, c, d, k, t, s) \
  a += f(b, c, d) + x[k] + (t);                \
  a = rotl32(a, s) + b;

// Folds one 64-byte block into the state (RFC 1321 section 3.4), unrolled as
// SHA-1 is: the sine table T and the shift amounts are constants in place.
void compress(std::uint32_t* state, const std::uint8_t* block) noexcept {
  std::uint32_t x[16];
  // Words are assembled low byte first whatever the host's byte order: bytes 01 02 03 04 become
  // 0x04030201.
  for (int k = 0; k < 16; ++k) x[k] = load_le32(block + 4 * k);
  // The steps work on copies because the incoming state is needed again at the end, where it is
  // added to the result.
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // Four rounds of 16 steps, one auxiliary function each. A step overwrites only its first
  // register, so the names rotate from line to line instead of the values moving, and line up
  // again after four steps. The word index advances by 1, 5, 3 and 7 modulo 16 in the successive
  // rounds, so each round reads every word once. From the initial state with x[0] = 0, the first
  // step sums to 0xd76aa477, rotates to 0xb5523beb and, with b added, leaves a = 0xa51fe774.
  MORVI_MD5_STEP(MORVI_MD5_F, a, b, c, d, 0, 0xd76aa478u, 7)
  MORVI_MD5_STEP(MORVI_MD5_F, d, a, b, c, 1, 0xe8c7b756u, 12)
  MORVI_MD5_STEP(MORVI_MD5_F, c, d, a, b, 2, 0x242070dbu, 17)
  MORVI_MD5_STEP(MORVI_MD5_F, b, c, d, a, 3, 0xc1bdceeeu, 22)
  MORVI_MD5_STEP(MORVI_MD5_F, a, b, c, d, 4, 0xf57c0fafu, 7)
  MORVI_MD5_STEP(MORVI_MD5_F, d, a, b, c, 5, 0x4787c62au, 12)
  MORVI_MD5_STEP(MORVI_MD5_F, c, d, a, b, 6, 0xa8304613u, 17)
  MORVI_MD5_STEP(MORVI_MD5_F, b, c, d, a, 7, 0xfd469501u, 22)
  MORVI_MD5_STEP(MORVI_MD5_F, a, b, c, d, 8, 0x698098d8u, 7)
  MORVI_MD5_STEP(MORVI_MD5_F, d, a, b, c, 9, 0x8b44f7afu, 12)
  MORVI_MD5_STEP(MORVI_MD5_F, c, d, a, b, 10, 0xffff5bb1u, 17)
  MORVI_MD5_STEP(MORVI_MD5_F, b, c, d, a, 11, 0x895cd7beu, 22)
  MORVI_MD5_STEP(MORVI_MD5_F, a, b, c, d, 12, 0x6b901122u, 7)
  MORVI_MD5_STEP(MORVI_MD5_F, d, a, b, c, 13, 0xfd987193u, 12)
  MORVI_MD5_STEP(MORVI_MD5_F, c, d, a, b, 14, 0xa679438eu, 17)
  MORVI_MD5_STEP(MORVI_MD5_F, b, c, d, a, 15, 0x49b40821u, 22)

  MORVI_MD5_STEP(MORVI_MD5_G, a, b, c, d, 1, 0xf61e2562u, 5)
  MORVI_MD5_STEP(MORVI_MD5_G, d, a, b, c, 6, 0xc040b340u, 9)
  MORVI_MD5_STEP(MORVI_MD5_G, c, d, a, b, 11, 0x265e5a51u, 14)
  MORVI_MD5_STEP(MORVI_MD5_G, b, c, d, a, 0, 0xe9b6c7aau, 20)
  MORVI_MD5_STEP(MORVI_MD5_G, a, b, c, d, 5, 0xd62f105du, 5)
  MORVI_MD5_STEP(MORVI_MD5_G, d, a, b, c, 10, 0x02441453u, 9)
  MORVI_MD5_STEP(MORVI_MD5_G, c, d, a, b, 15, 0xd8a1e681u, 14)
  MORVI_MD5_STEP(MORVI_MD5_G, b, c, d, a, 4, 0xe7d3fbc8u, 20)
  MORVI_MD5_STEP(MORVI_MD5_G, a, b, c, d, 9, 0x21e1cde6u, 5)
  MORVI_MD5_STEP(MORVI_MD5_G, d, a, b, c, 14, 0xc33707d6u, 9)
  MORVI_MD5_STEP(MORVI_MD5_G, c, d, a, b, 3, 0xf4d50d87u, 14)
  MORVI_MD5_STEP(MORVI_MD5_G, b, c, d, a, 8, 0x455a14edu, 20)
  MORVI_MD5_STEP(MORVI_MD5_G, a, b, c, d, 13, 0xa9e3e905u, 5)
  MORVI_MD5_STEP(MORVI_MD5_G, d, a, b, c, 2, 0xfcefa3f8u, 9)
  MORVI_MD5_STEP(MORVI_MD5_G, c, d, a, b, 7, 0x676f02d9u, 14)
  MORVI_MD5_STEP(MORVI_MD5_G, b, c, d, a, 12, 0x8d2a4c8au, 20)

  MORVI_MD5_STEP(MORVI_MD5_H, a, b, c, d, 5, 0xfffa3942u, 4)
  MORVI_MD5_STEP(MORVI_MD5_H, d, a, b, c, 8, 0x8771f681u, 11)
  MORVI_MD5_STEP(MORVI_MD5_H, c, d, a, b, 11, 0x6d9d6122u, 16)
  MORVI_MD5_STEP(MORVI_MD5_H, b, c, d, a, 14, 0xfde5380cu, 23)
  MORVI_MD5_STEP(MORVI_MD5_H, a, b, c, d, 1, 0xa4beea44u, 4)
  MORVI_MD5_STEP(MORVI_MD5_H, d, a, b, c, 4, 0x4bdecfa9u, 11)
  MORVI_MD5_STEP(MORVI_MD5_H, c, d, a, b, 7, 0xf6bb4b60u, 16)
  MORVI_MD5_STEP(MORVI_MD5_H, b, c, d, a, 10, 0xbebfbc70u, 23)
  MORVI_MD5_STEP(MORVI_MD5_H, a, b, c, d, 13, 0x289b7ec6u, 4)
  MORVI_MD5_STEP(MORVI_MD5_H, d, a, b, c, 0, 0xeaa127fau, 11)
  MORVI_MD5_STEP(MORVI_MD5_H, c, d, a, b, 3, 0xd4ef3085u, 16)
  MORVI_MD5_STEP(MORVI_MD5_H, b, c, d, a, 6, 0x04881d05u, 23)
  MORVI_MD5_STEP(MORVI_MD5_H, a, b, c, d, 9, 0xd9d4d039u, 4)
  MORVI_MD5_STEP(MORVI_MD5_H, d, a, b, c, 12, 0xe6db99e5u, 11)
  MORVI_MD5_STEP(MORVI_MD5_H, c, d, a, b, 15, 0x1fa27cf8u, 16)
  MORVI_MD5_STEP(MORVI_MD5_H, b, c, d, a, 2, 0xc4ac5665u, 23)

  MORVI_MD5_STEP(MORVI_MD5_I, a, b, c, d, 0, 0xf4292244u, 6)
  MORVI_MD5_STEP(MORVI_MD5_I, d, a, b, c, 7, 0x432aff97u, 10)
  MORVI_MD5_STEP(MORVI_MD5_I, c, d, a, b, 14, 0xab9423a7u, 15)
  MORVI_MD5_STEP(MORVI_MD5_I, b, c, d, a, 5, 0xfc93a039u, 21)
  MORVI_MD5_STEP(MORVI_MD5_I, a, b, c, d, 12, 0x655b59c3u, 6)
  MORVI_MD5_STEP(MORVI_MD5_I, d, a, b, c, 3, 0x8f0ccc92u, 10)
  MORVI_MD5_STEP(MORVI_MD5_I, c, d, a, b, 10, 0xffeff47du, 15)
  MORVI_MD5_STEP(MORVI_MD5_I, b, c, d, a, 1, 0x85845dd1u, 21)
  MORVI_MD5_STEP(MORVI_MD5_I, a, b, c, d, 8, 0x6fa87e4fu, 6)
  MORVI_MD5_STEP(MORVI_MD5_I, d, a, b, c, 15, 0xfe2ce6e0u, 10)
  MORVI_MD5_STEP(MORVI_MD5_I, c, d, a, b, 6, 0xa3014314u, 15)
  MORVI_MD5_STEP(MORVI_MD5_I, b, c, d, a, 13, 0x4e0811a1u, 21)
  MORVI_MD5_STEP(MORVI_MD5_I, a, b, c, d, 4, 0xf7537e82u, 6)
  MORVI_MD5_STEP(MORVI_MD5_I, d, a, b, c, 11, 0xbd3af235u, 10)
  MORVI_MD5_STEP(MORVI_MD5_I, c, d, a, b, 2, 0x2ad7d2bbu, 15)
  MORVI_MD5_STEP(MORVI_MD5_I, b, c, d, a, 9, 0xeb86d391u, 21)

  state[0] += a;
  // Unsigned addition wraps modulo 2^32, as MD5 requires.
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef MORVI_MD5_STEP
#undef MORVI_MD5_I
#undef MORVI_MD5_H
#undef MORVI_MD5_G
#undef MORVI_MD5_F

}  // namespace

// Restores the chaining words and the buffer together; bytes left over from an earlier message
// would otherwise enter the next digest.
void Md5::reset() noexcept {
  // RFC 1321 section 3.3.
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
  buffer_.reset();
}

void Md5::update(const void* data, std::size_t length) noexcept {
  buffer_.update(data, length, [this](const std::uint8_t* blocks, std::size_t count) {
    // The buffer may pass several adjacent blocks at once, so the pointer moves one block per
    // turn; a count of 0 does nothing.
    for (; count > 0; --count, blocks += BlockBuffer::kBlockSize) compress(state_, blocks);
  });
}

Md5Digest Md5::finish() noexcept {
  // The callback ignores its count and folds one block per call, so it relies on the buffer
  // passing the closing blocks singly.
  buffer_.finish(false, [this](const std::uint8_t* block, std::size_t) { compress(state_, block); });
  Md5Digest digest;
  // Each word goes out low byte first: 0x67452301 would be stored as 01 23 45 67.
  for (int i = 0; i < 4; ++i) store_le32(state_[i], digest.data() + 4 * i);
  // Must follow the copy into the digest, because it overwrites the state just read.
  reset();
  return digest;
}

Md5Digest md5(const void* data, std::size_t length) noexcept {
  // A local object keeps calls independent of one another. An empty message is valid and still
  // yields a full digest.
  Md5 h;
  h.update(data, length);
  return h.finish();
}

}  // namespace morvi
