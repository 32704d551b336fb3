// The pure rules of the platform random sources, compiled everywhere so that
// they are tested on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "uuid/entropy.h"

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

// The Windows fill loop over `length` bytes: chunk by chunk, `primary(offset,
// chunk)` (BCryptGenRandom) returns a status; an error status falls back to
// `fallback(offset, chunk)` (RtlGenRandom), which returns whether it filled
// the chunk. When both fail, the primary's status gives the error code.
// Offsets rather than pointers keep the rule testable without the memory.
template <class Primary, class Fallback>
std::optional<EntropyError> fill_in_bcrypt_chunks(std::uint64_t length, Primary&& primary,
                                                  Fallback&& fallback) {
  for (std::uint64_t offset = 0; offset < length;) {
    const std::uint64_t chunk = bcrypt_chunk_length(length - offset);
    const std::uint32_t status = primary(offset, chunk);
    if (!bcrypt_status_filled(status) && !fallback(offset, chunk)) {
      return EntropyError{entropy_code_from_status(status)};
    }
    offset += chunk;
  }
  return std::nullopt;
}

// The Linux fill loop: `vdso(data, length)` (the vDSO, uuid/vdso_random.h)
// returns how many bytes it placed or a negative value; `syscall(data, length)`
// (getrandom(2)) fills what is left or returns the error. The first refusal,
// an empty answer or a count larger than asked hands the rest of the request
// to the system call, which then reports its own error, so a failing vDSO
// never decides an error code. An empty request calls neither.
template <class Vdso, class Syscall>
std::optional<EntropyError> fill_vdso_then_syscall(std::uint8_t* data, std::size_t length,
                                                   Vdso&& vdso, Syscall&& syscall) {
  while (length > 0) {
    const long got = vdso(data, length);
    if (got <= 0 || static_cast<unsigned long>(got) > length) return syscall(data, length);
    data += got;
    length -= static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

}  // namespace morvi
