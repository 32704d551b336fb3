#include "uuid/sha1.h"

#include "uuid/block_hash.h"

namespace morvi {

namespace {

constexpr std::size_t kBlockSize = BlockBuffer::kBlockSize;

// The round functions of FIPS 180-4 section 4.1.1. Ch and Maj are written in
// forms equal to the standard ones: Maj's two terms never share a set bit, so
// they can be added, which lets the compiler fold them into the round sum.
#define MORVI_SHA1_CH(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define MORVI_SHA1_PARITY(b, c, d) ((b) ^ (c) ^ (d))
#define MORVI_SHA1_MAJ(b, c, d) (((b) & (c)) + ((d) & ((b) ^ (c))))

// Message schedule word t, kept in a 16-word ring: W[t] for t >= 16 replaces
// W[t-16] in slot t mod 16.
#define MORVI_SHA1_W(t)                                                              \
  ((t) < 16 ? w[(t)]                                                                 \
            : (w[(t)&15] = rotl32(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^            \
                                    w[((t) + 2) & 15] ^ w[(t)&15],                   \
                                1)))

// One round. Instead of shifting a..e along, the callers rotate the names, so
// the new `a` lands in the variable that held `e`.
#define MORVI_SHA1_ROUND(a, b, c, d, e, f, k, t) \
  e += MORVI_SHA1_W(t) + (k);                    \
  e += f(b, c, d);                               \
  e += rotl32(a, 5);                               \
  b = rotl32(b, 30);

#define MORVI_SHA1_ROUND5(f, k, t)                   \
  MORVI_SHA1_ROUND(a, b, c, d, e, f, k, (t))         \
  MORVI_SHA1_ROUND(e, a, b, c, d, f, k, (t) + 1)     \
  MORVI_SHA1_ROUND(d, e, a, b, c, f, k, (t) + 2)     \
  MORVI_SHA1_ROUND(c, d, e, a, b, f, k, (t) + 3)     \
  MORVI_SHA1_ROUND(b, c, d, e, a, f, k, (t) + 4)

// Folds one 64-byte block into the hash state (FIPS 180-4 section 6.1.2),
// fully unrolled: measurably faster than the 80-round loop under -O2, and
// name-based UUIDs spend nearly all their time here.
void compress(std::uint32_t* state, const std::uint8_t* block) noexcept {
  std::uint32_t w[16];
  for (int t = 0; t < 16; ++t) w[t] = load_be32(block + 4 * t);

  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

  MORVI_SHA1_ROUND5(MORVI_SHA1_CH, 0x5a827999u, 0)
  MORVI_SHA1_ROUND5(MORVI_SHA1_CH, 0x5a827999u, 5)
  MORVI_SHA1_ROUND5(MORVI_SHA1_CH, 0x5a827999u, 10)
  MORVI_SHA1_ROUND5(MORVI_SHA1_CH, 0x5a827999u, 15)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0x6ed9eba1u, 20)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0x6ed9eba1u, 25)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0x6ed9eba1u, 30)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0x6ed9eba1u, 35)
  MORVI_SHA1_ROUND5(MORVI_SHA1_MAJ, 0x8f1bbcdcu, 40)
  MORVI_SHA1_ROUND5(MORVI_SHA1_MAJ, 0x8f1bbcdcu, 45)
  MORVI_SHA1_ROUND5(MORVI_SHA1_MAJ, 0x8f1bbcdcu, 50)
  MORVI_SHA1_ROUND5(MORVI_SHA1_MAJ, 0x8f1bbcdcu, 55)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0xca62c1d6u, 60)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0xca62c1d6u, 65)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0xca62c1d6u, 70)
  MORVI_SHA1_ROUND5(MORVI_SHA1_PARITY, 0xca62c1d6u, 75)

  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

#undef MORVI_SHA1_ROUND5
#undef MORVI_SHA1_ROUND
#undef MORVI_SHA1_W
#undef MORVI_SHA1_MAJ
#undef MORVI_SHA1_PARITY
#undef MORVI_SHA1_CH

}  // namespace

void sha1_blocks_portable(std::uint32_t* state, const std::uint8_t* blocks,
                          std::size_t count) noexcept {
  for (; count > 0; --count, blocks += kBlockSize) compress(state, blocks);
}

Sha1Engine sha1_preferred_engine() noexcept {
  static const Sha1Engine engine =
      sha1_hardware_available() ? Sha1Engine::hardware : Sha1Engine::portable;
  return engine;
}

Sha1::Sha1(Sha1Engine engine) noexcept
    : blocks_(engine == Sha1Engine::hardware ? sha1_blocks_hardware : sha1_blocks_portable) {
  reset();
}

void Sha1::reset() noexcept {
  // Initial hash value, FIPS 180-4 section 5.3.1.
  state_[0] = 0x67452301u;
  state_[1] = 0xefcdab89u;
  state_[2] = 0x98badcfeu;
  state_[3] = 0x10325476u;
  state_[4] = 0xc3d2e1f0u;
  buffer_.reset();
}

void Sha1::update(const void* data, std::size_t length) noexcept {
  buffer_.update(data, length, [this](const std::uint8_t* blocks, std::size_t count) {
    blocks_(state_, blocks, count);
  });
}

Sha1Digest Sha1::finish() noexcept {
  buffer_.finish(true, [this](const std::uint8_t* blocks, std::size_t count) {
    blocks_(state_, blocks, count);
  });
  Sha1Digest digest;
  for (int i = 0; i < 5; ++i) store_be32(state_[i], digest.data() + 4 * i);
  reset();
  return digest;
}

Sha1Digest sha1(const void* data, std::size_t length) noexcept {
  return sha1(data, length, sha1_preferred_engine());
}

Sha1Digest sha1(const void* data, std::size_t length, Sha1Engine engine) noexcept {
  Sha1 h(engine);
  h.update(data, length);
  return h.finish();
}

}  // namespace morvi
