// Version 4, the random-based UUID (RFC 9562 section 5.4): its layout over
// 16 drawn bytes and its generators over a random source.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uuid/entropy.h"
#include "uuid/uuid.h"

namespace morvi {

// RFC 9562 section 5.4. The 16 drawn bytes in the order drawn (UUID byte k
// is d[k]), with version 4 over the high nibble of byte 6 and variant 10
// over the two high bits of byte 8; a seeded stream can thus be read off the
// UUID.
constexpr UuidBytes layout_v4(const std::uint8_t (&d)[16]) {
  UuidBytes out{};
  for (std::size_t k = 0; k < 16; ++k) out[k] = d[k];
  out[6] = static_cast<std::uint8_t>(0x40 | (d[6] & 0x0f));
  out[8] = static_cast<std::uint8_t>(0x80 | (d[8] & 0x3f));
  return out;
}

// One UUID from exactly one 16-byte draw; aborts when the draw fails.
template <class Random>
[[gnu::always_inline]] inline UuidBytes generate_v4(Random& random) {
  std::uint8_t d[16];
  draw_or_abort(random, d, sizeof d);
  return layout_v4(d);
}

// `count` UUIDs of generate_v4 into out[0..count), one draw each.
template <class Random>
void generate_v4_each(Random& random, UuidBytes* out, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) out[k] = generate_v4(random);
}

}  // namespace morvi
