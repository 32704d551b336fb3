// MD5 (RFC 1321), streaming. Used only to derive version 3 UUIDs, where the
// algorithm is fixed by RFC 9562 section 5.3; it is not offered as a security
// primitive (MD5 is broken for that).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "uuid/block_hash.h"

namespace morvi {

using Md5Digest = std::array<std::uint8_t, 16>;

// The same shape as Sha1: any number of update() calls, split anywhere, then
// finish(), which leaves the object ready for a new message. Never allocates.
class Md5 {
 public:
  Md5() noexcept { reset(); }

  // Appends `length` bytes at `data`. `data` may be null when `length` is 0.
  void update(const void* data, std::size_t length) noexcept;

  // The digest of everything fed since construction or the last finish().
  Md5Digest finish() noexcept;

 private:
  void reset() noexcept;

  std::uint32_t state_[4];
  BlockBuffer buffer_;
};

// Digest of one whole message.
Md5Digest md5(const void* data, std::size_t length) noexcept;

}  // namespace morvi
