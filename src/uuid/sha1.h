// SHA-1 (FIPS 180-4), streaming. Used only to derive name-based UUIDs, where
// the algorithm is fixed by RFC 9562 section 5.5; it is not offered as a
// security primitive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace morvi {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Feed a message with any number of update() calls, split anywhere; finish()
// pads it and gives its digest. The state is a fixed-size member, so hashing
// never allocates.
class Sha1 {
 public:
  Sha1() noexcept { reset(); }

  // Appends `length` bytes at `data`. `data` may be null when `length` is 0.
  void update(const void* data, std::size_t length) noexcept;

  // The digest of everything fed since construction or the last finish().
  // Afterwards the object is back in its initial state, ready for a new
  // message.
  Sha1Digest finish() noexcept;

 private:
  void reset() noexcept;

  std::uint32_t state_[5];
  std::uint64_t length_;     // message bytes fed so far
  std::size_t buffered_;     // bytes waiting in block_, always < 64
  std::uint8_t block_[64];
};

// Digest of one whole message.
Sha1Digest sha1(const void* data, std::size_t length) noexcept;

}  // namespace morvi
