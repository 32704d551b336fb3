// The pure rules of the platform random sources, compiled everywhere so that
// they are tested on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvi {

// BCryptGenRandom takes a 32-bit length: requests are cut into chunks of at
// most this many bytes.
inline constexpr std::uint64_t kBcryptMaxChunk = 0xFFFFFFFFu;

// getentropy() serves at most 256 bytes per call.
inline constexpr std::size_t kGetentropyMax = 256;

constexpr std::uint64_t bcrypt_chunk_length(std::uint64_t remaining) {
  return remaining < kBcryptMaxChunk ? remaining : kBcryptMaxChunk;
}

// Success, informational and warning severities (at most 0xBFFFFFFF) fill the
// chunk; the error severity (0xC0000000 and above) falls back to RtlGenRandom.
constexpr bool bcrypt_status_filled(std::uint32_t status) { return status <= 0xBFFFFFFFu; }

// The code reported when both sources fail: the status without its top bit,
// which lies in 0x40000000..0x7FFFFFFF and so is never zero.
constexpr std::uint32_t entropy_code_from_status(std::uint32_t status) {
  return status & 0x7FFFFFFFu;
}

}  // namespace morvi
