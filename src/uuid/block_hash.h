// What MD5 and SHA-1 share: 32-bit loads and stores in either byte order, and
// the buffering of a message into 64-byte blocks with the common padding (a 1
// bit, zeros up to 56 bytes mod 64, then the message length in bits as a
// 64-bit integer: RFC 1321 section 3.1 and 3.2, FIPS 180-4 section 5.1.1).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace morvi {

inline std::uint32_t rotl32(std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
         (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

inline void store_be32(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

inline std::uint32_t load_le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

inline void store_le32(std::uint32_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// A message fed in pieces of any size, handed on as whole 64-byte blocks to
// `fold(blocks, count)`; bytes short of a block wait in the buffer. Whole
// blocks of a piece are folded where they lie, without a copy.
class BlockBuffer {
 public:
  static constexpr std::size_t kBlockSize = 64;

  void reset() noexcept {
    length_ = 0;
    buffered_ = 0;
  }

  template <class Fold>
  void update(const void* data, std::size_t length, Fold&& fold) noexcept {
    if (length == 0) return;
    const auto* in = static_cast<const std::uint8_t*>(data);
    length_ += length;
    if (buffered_ != 0) {
      const std::size_t take = std::min(length, kBlockSize - buffered_);
      std::memcpy(block_ + buffered_, in, take);
      buffered_ += take;
      in += take;
      length -= take;
      if (buffered_ < kBlockSize) return;
      fold(block_, 1);
      buffered_ = 0;
    }
    if (length >= kBlockSize) {
      const std::size_t whole = length / kBlockSize;
      fold(in, whole);
      in += whole * kBlockSize;
      length -= whole * kBlockSize;
    }
    if (length != 0) {
      std::memcpy(block_, in, length);
      buffered_ = length;
    }
  }

  // Pads the message and folds its last block or two. The bit length goes
  // into the last 8 bytes big-endian (SHA-1) or little-endian (MD5). The
  // buffer is then empty, ready for a new message.
  template <class Fold>
  void finish(bool big_endian_length, Fold&& fold) noexcept {
    const std::uint64_t bits = length_ << 3;
    block_[buffered_++] = 0x80;
    if (buffered_ > kBlockSize - 8) {
      std::memset(block_ + buffered_, 0, kBlockSize - buffered_);
      fold(block_, 1);
      buffered_ = 0;
    }
    std::memset(block_ + buffered_, 0, kBlockSize - 8 - buffered_);
    const auto high = static_cast<std::uint32_t>(bits >> 32);
    const auto low = static_cast<std::uint32_t>(bits);
    if (big_endian_length) {
      store_be32(high, block_ + 56);
      store_be32(low, block_ + 60);
    } else {
      store_le32(low, block_ + 56);
      store_le32(high, block_ + 60);
    }
    fold(block_, 1);
    reset();
  }

 private:
  std::uint64_t length_ = 0;   // message bytes fed so far
  std::size_t buffered_ = 0;   // bytes waiting in block_, always < 64
  std::uint8_t block_[kBlockSize];
};

}  // namespace morvi
