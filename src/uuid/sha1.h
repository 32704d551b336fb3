// SHA-1 (FIPS 180-4), streaming. Used only to derive name-based UUIDs, where
// the algorithm is fixed by RFC 9562 section 5.5; it is not offered as a
// security primitive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "uuid/block_hash.h"

namespace morvi {

using Sha1Digest = std::array<std::uint8_t, 20>;

// How whole 64-byte blocks are folded into the state: the portable code, or
// the x86 SHA extensions (uuid/sha1_x86.cpp) where the processor has them.
enum class Sha1Engine { portable, hardware };

// Whether this processor runs the hardware engine; asked of cpuid once.
bool sha1_hardware_available() noexcept;

// The hardware engine where it is available, else the portable one.
Sha1Engine sha1_preferred_engine() noexcept;

// Feed a message with any number of update() calls, split anywhere; finish()
// pads it and gives its digest. The state is a fixed-size member, so hashing
// never allocates.
class Sha1 {
 public:
  Sha1() noexcept : Sha1(sha1_preferred_engine()) {}
  // `engine` must be available (sha1_hardware_available() for hardware).
  explicit Sha1(Sha1Engine engine) noexcept;

  // Appends `length` bytes at `data`. `data` may be null when `length` is 0.
  void update(const void* data, std::size_t length) noexcept;

  // The digest of everything fed since construction or the last finish().
  // Afterwards the object is back in its initial state, ready for a new
  // message.
  Sha1Digest finish() noexcept;

 private:
  void reset() noexcept;

  using Blocks = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
  Blocks blocks_;
  std::uint32_t state_[5];
  BlockBuffer buffer_;
};

// Digest of one whole message.
Sha1Digest sha1(const void* data, std::size_t length) noexcept;
Sha1Digest sha1(const void* data, std::size_t length, Sha1Engine engine) noexcept;

// The engines' block functions: fold `count` consecutive 64-byte blocks into
// `state` (FIPS 180-4 section 6.1.2). The hardware one may be called only
// where sha1_hardware_available().
void sha1_blocks_portable(std::uint32_t* state, const std::uint8_t* blocks,
                          std::size_t count) noexcept;
void sha1_blocks_hardware(std::uint32_t* state, const std::uint8_t* blocks,
                          std::size_t count) noexcept;

}  // namespace morvi
