// The OS random source, one form per platform:
//   Linux    the kernel's generator through the vDSO where it offers one
//            (x86_64, aarch64; uuid/vdso_random.h), else getrandom(2) through
//            the C library, looping on short reads and on EINTR (a bounded
//            number of times in a row, and not once the user has asked to
//            interrupt); any refusal of
//            the vDSO hands the rest of the request to getrandom(2)
//   macOS    getentropy(), at most 256 bytes per call (also selectable on Linux
//            with MORVI_ENTROPY_GETENTROPY, so that form is tested there too)
//   Windows  BCryptGenRandom with the system-preferred RNG, SystemFunction036
//            (RtlGenRandom) as the fallback
#include "uuid/entropy.h"

#include <atomic>

#include "uuid/abort.h"
#include "uuid/entropy_rules.h"
#include "uuid/entropy_run.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
// Declares advapi32's SystemFunction036 under its documented name RtlGenRandom
// (a macro for the exported name), so the one declaration is the SDK's.
#include <ntsecapi.h>

#include <limits>
#elif defined(__APPLE__) || defined(MORVI_ENTROPY_GETENTROPY)
#include <cerrno>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/random.h>
#endif
#else
#include <cerrno>
#include <sys/random.h>

#include "uuid/vdso_random.h"
#endif

namespace morvi {

std::string describe(const EntropyError& error) {
  return "OS Error: " + std::to_string(error.code);
}

void abort_entropy(const EntropyError& error, const char* file, int line) {
  raise_abort("could not retrieve random bytes for uuid: " + describe(error), file, line, OsSource::kRandom);
}

namespace {

std::atomic<InterruptProbe> interrupt_probe{nullptr};

}  // namespace

void set_interrupt_probe(InterruptProbe probe) noexcept { interrupt_probe.store(probe); }

bool retry_interrupted(int& retries) noexcept {
  if (++retries > kMaxInterruptedRetries) return false;
  const InterruptProbe probe = interrupt_probe.load();
  return probe == nullptr || !probe();
}

namespace {

// errno is always set on failure; the guard keeps the code non-zero regardless.
[[maybe_unused]] EntropyError errno_error() {
  int code = errno;
  return EntropyError{code > 0 ? static_cast<std::uint32_t>(code) : 5u /* EIO */};
}

}  // namespace

#if defined(_WIN32)

static_assert(kBcryptMaxChunk <= std::numeric_limits<ULONG>::max(),
              "a chunk length must fit BCryptGenRandom's ULONG");

const char* random_source_name() noexcept { return "BCryptGenRandom"; }

std::optional<EntropyError> fill_random(std::uint8_t* data, std::size_t length) noexcept {
  return fill_in_bcrypt_chunks(
      length,
      [data](std::uint64_t offset, std::uint64_t chunk) {
        return static_cast<std::uint32_t>(BCryptGenRandom(
            nullptr, data + offset, static_cast<ULONG>(chunk), BCRYPT_USE_SYSTEM_PREFERRED_RNG));
      },
      [data](std::uint64_t offset, std::uint64_t chunk) {
        return RtlGenRandom(data + offset, static_cast<ULONG>(chunk)) != FALSE;
      });
}

#elif defined(__APPLE__) || defined(MORVI_ENTROPY_GETENTROPY)

const char* random_source_name() noexcept { return "getentropy"; }

std::optional<EntropyError> fill_random(std::uint8_t* data, std::size_t length) noexcept {
  int retries = 0;
  while (length > 0) {
    const std::size_t chunk = length < kGetentropyMax ? length : kGetentropyMax;
    if (getentropy(data, chunk) != 0) {
      if (errno == EINTR && retry_interrupted(retries)) continue;
      return errno_error();
    }
    retries = 0;
    data += chunk;
    length -= chunk;
  }
  return std::nullopt;
}

#else

std::optional<EntropyError> fill_random_by_syscall(std::uint8_t* data, std::size_t length) noexcept {
  int retries = 0;
  while (length > 0) {
    const ssize_t got = getrandom(data, length, 0);
    if (got < 0) {
      if (errno == EINTR && retry_interrupted(retries)) continue;
      return errno_error();
    }
    retries = 0;
    data += got;
    length -= static_cast<std::size_t>(got);
  }
  return std::nullopt;
}

const char* random_source_name() noexcept {
  return vdso_random_active() ? "vdso" : "getrandom";
}

std::optional<EntropyError> fill_random(std::uint8_t* data, std::size_t length) noexcept {
  return fill_vdso_then_syscall(data, length, vdso_random_fill, fill_random_by_syscall);
}

#endif

}  // namespace morvi
