// The 36-byte hyphenated body and the 32 digits of simple text read 16 bytes
// at a time: the four hyphens and the 32 hex digits checked together and the
// digits packed into the 16 bytes of the value, with SSE2 on x86-64 and NEON
// on arm64 (both part of the baseline), chosen at compile time. Elsewhere,
// or with MORVI_SCALAR_PARSE defined, kVectorParse is false and the parser
// of parse.h reads a digit at a time alone. Both accept exactly the same texts
// with the same bytes: tests/cpp/parse_test.cpp holds them to each other over
// every byte at every place, the parse fuzz target over any input.
//
// Only for parse.h: `Lower` refuses A-F, as canonical text does.
#pragma once

#include <cstdint>
#include <cstring>

#if !defined(MORVI_SCALAR_PARSE) && (defined(__SSE2__) || defined(_M_X64))
#include <emmintrin.h>
#define MORVI_PARSE_SSE2 1
#elif !defined(MORVI_SCALAR_PARSE) && defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#define MORVI_PARSE_NEON 1
#endif

namespace morvi::parse_detail {

#if defined(MORVI_PARSE_SSE2) || defined(MORVI_PARSE_NEON)
#define MORVI_PARSE_VECTOR 1
#else
#define MORVI_PARSE_VECTOR 0
#endif
inline constexpr bool kVectorParse = MORVI_PARSE_VECTOR;

// Where the 32 digits stand in the body: bytes 0-7, 9-12, 14-17, 19-22 and
// 24-35; the hyphens at 8, 13, 18 and 23 (parse.h checks this against
// kHyphenatedGroups). The body is read as three loads, bytes 0-15, 16-31 and
// 32-35; the first 16 digits are bytes 0-7, 9-12 and 14-15 of the first load
// and 0-1 of the second, the last 16 bytes 3-6 and 8-15 of the second and the
// four of the third.

#if defined(MORVI_PARSE_SSE2)

// Each byte's digit value (0-15) in `value`; `ok` all ones where the byte is
// a digit (of the lower case only with `Lower`).
template <bool Lower>
[[gnu::always_inline]] inline __m128i digit_values(__m128i bytes, __m128i& ok) noexcept {
  const __m128i decimal = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
  const __m128i is_decimal = _mm_cmpeq_epi8(_mm_min_epu8(decimal, _mm_set1_epi8(9)), decimal);
  // Or-ing 0x20 maps A-F onto a-f and no other byte onto them.
  const __m128i folded = Lower ? bytes : _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  const __m128i letter = _mm_sub_epi8(folded, _mm_set1_epi8('a'));
  const __m128i is_letter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
  ok = _mm_or_si128(is_decimal, is_letter);
  return _mm_or_si128(_mm_and_si128(is_decimal, decimal),
                      _mm_and_si128(is_letter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// The 16 bytes at mask's set bytes of a, and the rest from b.
[[gnu::always_inline]] inline __m128i pick(__m128i mask, __m128i a, __m128i b) noexcept {
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Eight digit pairs, as 16-bit lanes (first digit low), into eight bytes in
// the low byte of each lane.
[[gnu::always_inline]] inline __m128i pair_bytes(__m128i values) noexcept {
  const __m128i high = _mm_slli_epi16(_mm_and_si128(values, _mm_set1_epi16(0x00FF)), 4);
  return _mm_or_si128(high, _mm_srli_epi16(values, 8));
}

// The value of the body at `body` into `out` (16 bytes), or false with `out`
// unspecified.
template <bool Lower>
[[gnu::always_inline]] inline bool parse_hyphenated_vector(const unsigned char* body,
                                                           unsigned char* out) noexcept {
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body + 16));
  std::uint32_t last;
  std::memcpy(&last, body + 32, 4);
  const __m128i c = _mm_cvtsi32_si128(static_cast<int>(last));
  // Hyphens: byte 8 and 13 of a, 2 and 7 of b.
  const __m128i hyphens_a = _mm_cmpeq_epi8(a, _mm_set1_epi8('-'));
  const __m128i hyphens_b = _mm_cmpeq_epi8(b, _mm_set1_epi8('-'));
  const int hyphens = (_mm_movemask_epi8(hyphens_a) & 0x2100) | (_mm_movemask_epi8(hyphens_b) & 0x0084);
  // The digits, hyphens squeezed out: first = a[0-7] a[9-12] a[14-15] b[0-1],
  // second = b[3-6] b[8-15] c[0-3].
  const __m128i low8 = _mm_set_epi64x(0, -1);
  const __m128i from_9 = _mm_set_epi32(0, -1, 0, 0);  // bytes 8-11
  const __m128i first = pick(low8, a,
                             pick(from_9, _mm_srli_si128(a, 1),
                                  pick(_mm_set_epi16(0, -1, 0, 0, 0, 0, 0, 0), _mm_srli_si128(a, 2),
                                       _mm_slli_si128(b, 14))));
  const __m128i second = pick(_mm_set_epi32(0, 0, 0, -1), _mm_srli_si128(b, 3),
                              pick(_mm_set_epi32(0, -1, -1, -1), _mm_srli_si128(b, 4),
                                   _mm_slli_si128(c, 12)));
  __m128i ok_first;
  __m128i ok_second;
  const __m128i values_first = digit_values<Lower>(first, ok_first);
  const __m128i values_second = digit_values<Lower>(second, ok_second);
  const int digits = _mm_movemask_epi8(_mm_and_si128(ok_first, ok_second));
  if ((hyphens != 0x2184) | (digits != 0xFFFF)) return false;
  const __m128i value = _mm_packus_epi16(pair_bytes(values_first), pair_bytes(values_second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
  return true;
}

// The value of 32 hex digits at `text` into `out` (16 bytes), or false with
// `out` unspecified.
[[gnu::always_inline]] inline bool parse_simple_vector(const unsigned char* text,
                                                       unsigned char* out) noexcept {
  __m128i ok_first;
  __m128i ok_second;
  const __m128i values_first =
      digit_values<false>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), ok_first);
  const __m128i values_second =
      digit_values<false>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), ok_second);
  if (_mm_movemask_epi8(_mm_and_si128(ok_first, ok_second)) != 0xFFFF) return false;
  const __m128i value = _mm_packus_epi16(pair_bytes(values_first), pair_bytes(values_second));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), value);
  return true;
}

#elif defined(MORVI_PARSE_NEON)

template <bool Lower>
[[gnu::always_inline]] inline uint8x16_t digit_values(uint8x16_t bytes, uint8x16_t& ok) noexcept {
  const uint8x16_t decimal = vsubq_u8(bytes, vdupq_n_u8('0'));
  const uint8x16_t is_decimal = vcleq_u8(decimal, vdupq_n_u8(9));
  const uint8x16_t folded = Lower ? bytes : vorrq_u8(bytes, vdupq_n_u8(0x20));
  const uint8x16_t letter = vsubq_u8(folded, vdupq_n_u8('a'));
  const uint8x16_t is_letter = vcleq_u8(letter, vdupq_n_u8(5));
  ok = vorrq_u8(is_decimal, is_letter);
  return vbslq_u8(is_decimal, decimal, vaddq_u8(letter, vdupq_n_u8(10)));
}

// Eight digit pairs into eight bytes: the even digits shifted up, or-ed with
// the odd ones.
[[gnu::always_inline]] inline uint8x8_t pair_bytes(uint8x16_t values) noexcept {
  const uint8x16x2_t split = vuzpq_u8(values, values);
  return vorr_u8(vshl_n_u8(vget_low_u8(split.val[0]), 4), vget_low_u8(split.val[1]));
}

template <bool Lower>
[[gnu::always_inline]] inline bool parse_hyphenated_vector(const unsigned char* body,
                                                           unsigned char* out) noexcept {
  const uint8x16_t a = vld1q_u8(body);
  const uint8x16_t b = vld1q_u8(body + 16);
  std::uint32_t last;
  std::memcpy(&last, body + 32, 4);
  const uint8x16_t c = vreinterpretq_u8_u32(vsetq_lane_u32(last, vdupq_n_u32(0), 0));
  const bool hyphens = (body[8] == '-') & (body[13] == '-') & (body[18] == '-') & (body[23] == '-');
  // The digits, hyphens squeezed out, by table lookups over a and b, b and c.
  static constexpr std::uint8_t kFirst[16] = {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 14, 15, 16, 17};
  static constexpr std::uint8_t kSecond[16] = {3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
  const uint8x16_t first = vqtbl2q_u8(uint8x16x2_t{{a, b}}, vld1q_u8(kFirst));
  const uint8x16_t second = vqtbl2q_u8(uint8x16x2_t{{b, c}}, vld1q_u8(kSecond));
  uint8x16_t ok_first;
  uint8x16_t ok_second;
  const uint8x16_t values_first = digit_values<Lower>(first, ok_first);
  const uint8x16_t values_second = digit_values<Lower>(second, ok_second);
  const bool digits = vminvq_u8(vandq_u8(ok_first, ok_second)) == 0xFF;
  if (!(hyphens & digits)) return false;
  vst1q_u8(out, vcombine_u8(pair_bytes(values_first), pair_bytes(values_second)));
  return true;
}

[[gnu::always_inline]] inline bool parse_simple_vector(const unsigned char* text,
                                                       unsigned char* out) noexcept {
  uint8x16_t ok_first;
  uint8x16_t ok_second;
  const uint8x16_t values_first = digit_values<false>(vld1q_u8(text), ok_first);
  const uint8x16_t values_second = digit_values<false>(vld1q_u8(text + 16), ok_second);
  if (vminvq_u8(vandq_u8(ok_first, ok_second)) != 0xFF) return false;
  vst1q_u8(out, vcombine_u8(pair_bytes(values_first), pair_bytes(values_second)));
  return true;
}

#endif

}  // namespace morvi::parse_detail
