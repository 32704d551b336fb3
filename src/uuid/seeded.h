// Seeded scopes: while one is open, the random bytes that the process-wide
// generators draw on the thread that opened it come from a ChaCha20 stream
// keyed by the scope's seed instead of the operating system. For tests and
// examples only: such bytes are predictable from the seed.
//
// Scopes nest: the innermost open scope's stream serves, and closing it
// resumes the one around it where it stopped. Other threads, and the child
// of a fork() (which forgets every scope of its parent), draw from the
// operating system.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "uuid/chacha20.h"
#include "uuid/entropy.h"
#include "uuid/entropy_run.h"

namespace morvi {

// The stream of a seed: the ChaCha20 keystream (RFC 8439) for the key whose
// first 8 bytes are the seed as a 64-bit two's-complement integer, least
// significant byte first, and whose other 24 bytes are zero; nonce zero, from
// block 0 on.
ChaCha20Stream seed_stream(std::int64_t seed) noexcept;

// Opens a scope for `seed` on the calling thread and returns its depth, 1 for
// the outermost. One thread opens and closes scopes (the R session's).
std::int32_t open_seed_scope(std::int64_t seed);

// Closes the scope of depth `depth` and every scope opened inside it; a depth
// already closed (or forgotten by a fork) is no fault and changes nothing.
void close_seed_scope(std::int32_t depth) noexcept;

namespace detail {
extern std::atomic<bool> seed_scope_open;
bool seeded_on_this_thread() noexcept;
void draw_seeded(std::uint8_t* data, std::size_t length) noexcept;
}  // namespace detail

// Whether the calling thread draws from a seeded stream now.
inline bool seeded_here() noexcept {
  return detail::seed_scope_open.load(std::memory_order_acquire) && detail::seeded_on_this_thread();
}

// The random source of the process-wide generators: the innermost seeded
// stream where seeded_here(), else the operating system. Outside every scope
// it costs one atomic load more than OsRandom.
struct SessionRandom {
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    if (seeded_here()) {
      detail::draw_seeded(data, length);
      return std::nullopt;
    }
    return fill_random(data, length);
  }
};

// SessionRandom for one run of draws on one thread (a chunk of UUIDs), with
// its choice made once: a run executes no R code, so no scope opens or
// closes on the thread within it, and other threads' scopes never serve
// this one. Every draw gives the bytes SessionRandom would give.
class SessionRandomRun {
 public:
  std::optional<EntropyError> operator()(std::uint8_t* data, std::size_t length) const noexcept {
    if (seeded_) {
      detail::draw_seeded(data, length);
      return std::nullopt;
    }
    return os_(data, length);
  }

  bool seeded() const noexcept { return seeded_; }
  OsRandomRun& os() noexcept { return os_; }

 private:
  bool seeded_ = seeded_here();
  OsRandomRun os_;
};

// draw_or_abort for a run, through the run's own (entropy_run.h).
[[gnu::always_inline]] inline void draw_or_abort(SessionRandomRun& random, std::uint8_t* data,
                                                 std::size_t length) {
  if (random.seeded()) [[unlikely]] {
    detail::draw_seeded(data, length);
    return;
  }
  draw_or_abort(random.os(), data, length);
}

// "seeded" where seeded_here(), else random_source_name().
const char* session_random_source_name() noexcept;

}  // namespace morvi
