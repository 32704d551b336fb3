// SHA-1's block function on the x86 SHA extensions (SHA-NI). Only the
// functions here are compiled for those instructions (target attributes, no
// global flags), and they run only after cpuid has said the processor has
// them. On other processors and compilers the hardware engine is never
// chosen; its entry point then runs the portable code.
#include "uuid/sha1.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define MORVI_SHA1_X86 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace morvi {

#if defined(MORVI_SHA1_X86)

namespace {

bool detect() noexcept {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = (c & bit_SSSE3) != 0, sse41 = (c & bit_SSE4_1) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  const bool sha = (b & (1u << 29)) != 0;  // CPUID.(EAX=7,ECX=0):EBX.SHA[bit 29]
  return ssse3 && sse41 && sha;
}

}  // namespace

bool sha1_hardware_available() noexcept {
  static const bool available = detect();
  return available;
}

// Four rounds (group G of 20) and the message schedule they overlap with.
// W0..W3 hold message words 4G..4G+3 in turn, W[G % 4] being this group's;
// sha1msg1, the xor and sha1msg2 build, over three groups, the words of the
// group three ahead into the register this group's words vacate. `E_IN`
// carries e (rotated into place by sha1nexte), `E_OUT` saves abcd for the
// next group. The round function is G / 5 (Ch, Parity, Maj, Parity).
#define MORVI_SHA1_GROUP(G, E_IN, E_OUT, CUR, NEXT1, NEXT2, NEXT3)                      \
  if ((G) == 0) {                                                                       \
    E_IN = _mm_add_epi32(E_IN, CUR);                                                    \
  } else {                                                                              \
    E_IN = _mm_sha1nexte_epu32(E_IN, CUR);                                              \
  }                                                                                     \
  E_OUT = abcd;                                                                         \
  if ((G) >= 3 && (G) <= 18) NEXT1 = _mm_sha1msg2_epu32(NEXT1, CUR);                    \
  abcd = _mm_sha1rnds4_epu32(abcd, E_IN, (G) / 5);                                      \
  if ((G) >= 1 && (G) <= 16) NEXT3 = _mm_sha1msg1_epu32(NEXT3, CUR);                    \
  if ((G) >= 2 && (G) <= 17) NEXT2 = _mm_xor_si128(NEXT2, CUR);

#define MORVI_SHA1_GROUP4(G)                              \
  MORVI_SHA1_GROUP((G), e0, e1, w0, w1, w2, w3)           \
  MORVI_SHA1_GROUP((G) + 1, e1, e0, w1, w2, w3, w0)       \
  MORVI_SHA1_GROUP((G) + 2, e0, e1, w2, w3, w0, w1)       \
  MORVI_SHA1_GROUP((G) + 3, e1, e0, w3, w0, w1, w2)

__attribute__((target("sha,ssse3,sse4.1"))) void sha1_blocks_hardware(
    std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) noexcept {
  // Message words are big-endian and the instructions want the first word in
  // the highest lane: reverse all 16 bytes of each load.
  const __m128i reverse = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
  // a in the highest lane, d in the lowest; e alone in the highest lane.
  __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
  __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
  __m128i e1 = _mm_setzero_si128();

  for (; count > 0; --count, blocks += 64) {
    const __m128i abcd_before = abcd, e_before = e0;
    const auto* in = reinterpret_cast<const __m128i*>(blocks);
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in + 0), reverse);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), reverse);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), reverse);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), reverse);

    MORVI_SHA1_GROUP4(0)
    MORVI_SHA1_GROUP4(4)
    MORVI_SHA1_GROUP4(8)
    MORVI_SHA1_GROUP4(12)
    MORVI_SHA1_GROUP4(16)

    // After group 19, e0 holds the abcd that entered it, whose a becomes e.
    e0 = _mm_sha1nexte_epu32(e0, e_before);
    abcd = _mm_add_epi32(abcd, abcd_before);
  }

  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
  state[4] = static_cast<std::uint32_t>(_mm_extract_epi32(e0, 3));
}

#undef MORVI_SHA1_GROUP4
#undef MORVI_SHA1_GROUP

#else

bool sha1_hardware_available() noexcept { return false; }

void sha1_blocks_hardware(std::uint32_t* state, const std::uint8_t* blocks,
                          std::size_t count) noexcept {
  sha1_blocks_portable(state, blocks, count);
}

#endif

}  // namespace morvi
