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

  // A whole draw from the vDSO returns at once; anything else goes on by
  // fill_vdso_then_syscall's rule from where the vDSO left it, out of line.
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    const long got = first(data, length);
    if (static_cast<unsigned long>(got) == length) [[likely]] return std::nullopt;
    return rest(data, length, got);
  }

  // The two steps of a draw, for draw_or_abort below: the vDSO's first
  // answer (0 for an empty request, which asks nothing), and the rest
  // where that was not the whole request.
  long first(std::uint8_t* data, std::size_t length) const noexcept {
    return length == 0 ? 0 : vdso_lease_fill(lease_, data, length);
  }
  [[gnu::noinline]] std::optional<EntropyError> rest(std::uint8_t* data, std::size_t length, long got) const noexcept {
    if (got <= 0 || static_cast<unsigned long>(got) > length) return fill_random_by_syscall(data, length);
    return fill_vdso_then_syscall(
        data + got, length - static_cast<std::size_t>(got),
        [this](std::uint8_t* d, std::size_t n) { return vdso_lease_fill(lease_, d, n); }, fill_random_by_syscall);
  }

 private:
  VdsoLease lease_;
};

// draw_or_abort for a run: the same draws and the same abort, with no
// std::optional built on the way of a whole vDSO draw (a loop writes and
// reads one back through memory, a stall per draw).
[[gnu::always_inline]] inline void draw_or_abort(OsRandomRun& random, std::uint8_t* data, std::size_t length) {
  const long got = random.first(data, length);
  if (static_cast<unsigned long>(got) != length) [[unlikely]] {
    if (std::optional<EntropyError> error = random.rest(data, length, got)) abort_entropy(*error, __FILE__, __LINE__);
  }
}

#else

// macOS and Windows (and the getentropy() build on Linux): nothing to
// resolve, each draw is fill_random().
class OsRandomRun {
 public:
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    return fill_random(data, length);
  }
};

inline void draw_or_abort(OsRandomRun& random, std::uint8_t* data, std::size_t length) {
  if (std::optional<EntropyError> error = random(data, length)) abort_entropy(*error, __FILE__, __LINE__);
}

#endif

}  // namespace morvi
