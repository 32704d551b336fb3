// The OS random source for one run of draws on one thread (the generators'
// chunk of UUIDs): the path fill_random() takes is resolved once for the run
// instead of once per draw. Every draw is still a fresh request to the
// operating system, in the order the generators make it, and fails or falls
// back to the system call exactly where fill_random() would.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "uuid/entropy.h"
#include "uuid/entropy_rules.h"
#include "uuid/vdso_random.h"

namespace morvi {

#if !defined(_WIN32) && !defined(__APPLE__) && !defined(MORVI_ENTROPY_GETENTROPY)

// Linux: getrandom(2) through the C library for all `length` bytes, the form
// fill_random() falls back to (retrying EINTR as it does).
[[nodiscard]] std::optional<EntropyError> fill_random_by_syscall(std::uint8_t* data,
                                                                 std::size_t length) noexcept;

// Linux: the thread's vDSO lease for the run (uuid/vdso_random.h), each draw
// by fill_vdso_then_syscall over it, as fill_random() draws. Construct and
// destroy it on one thread, and draw only on that thread.
class OsRandomRun {
 public:
  OsRandomRun() noexcept : lease_(vdso_random_lease()) {}
  ~OsRandomRun() { vdso_random_end_lease(lease_); }
  OsRandomRun(const OsRandomRun&) = delete;
  OsRandomRun& operator=(const OsRandomRun&) = delete;

  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    return fill_vdso_then_syscall(
        data, length, [this](std::uint8_t* d, std::size_t n) { return vdso_lease_fill(lease_, d, n); },
        fill_random_by_syscall);
  }

 private:
  VdsoLease lease_;
};

#else

// macOS and Windows (and the getentropy() build on Linux): nothing to
// resolve, each draw is fill_random().
class OsRandomRun {
 public:
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    return fill_random(data, length);
  }
};

#endif

}  // namespace morvi
