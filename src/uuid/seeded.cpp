#include "uuid/seeded.h"

#include <string>
#include <thread>
#include <vector>

#include "uuid/abort.h"
#include "uuid/chacha20.h"

#if !defined(_WIN32)
#include <pthread.h>
#endif

namespace morvi {

namespace detail {
std::atomic<bool> seed_scope_open{false};
}  // namespace detail

namespace {

// The open scopes, innermost last, and the thread that opened them. Only
// that thread changes them; others read `owner` only after seeing
// seed_scope_open set, which is stored after it.
std::vector<ChaCha20Stream> scopes;
std::thread::id owner;

#if !defined(_WIN32)
// The child of fork() forgets its parent's scopes (clear() frees nothing, so
// it is safe here); its draws go to the operating system, and the parent's
// scopes closing later in the child change nothing.
void forget_scopes_in_child() noexcept {
  detail::seed_scope_open.store(false);
  scopes.clear();
}

void require_fork_handler() {
  static const int status = pthread_atfork(nullptr, nullptr, &forget_scopes_in_child);
  if (status != 0) {
    MORVI_ABORT("could not register the fork handler of the seeded streams: OS Error: " +
                std::to_string(status));
  }
}
#else
void require_fork_handler() {}
#endif

}  // namespace

namespace detail {

bool seeded_on_this_thread() noexcept { return owner == std::this_thread::get_id(); }

void draw_seeded(std::uint8_t* data, std::size_t length) noexcept { scopes.back().fill(data, length); }

}  // namespace detail

ChaCha20Stream seed_stream(std::int64_t seed) noexcept {
  std::uint8_t key[32] = {};
  const auto bits = static_cast<std::uint64_t>(seed);
  for (int i = 0; i < 8; ++i) key[i] = static_cast<std::uint8_t>(bits >> (8 * i));
  const std::uint8_t nonce[12] = {};
  return ChaCha20Stream(key, nonce, 0);
}

std::int32_t open_seed_scope(std::int64_t seed) {
  require_fork_handler();
  scopes.push_back(seed_stream(seed));
  owner = std::this_thread::get_id();
  detail::seed_scope_open.store(true, std::memory_order_release);
  return static_cast<std::int32_t>(scopes.size());
}

void close_seed_scope(std::int32_t depth) noexcept {
  if (depth < 1 || static_cast<std::size_t>(depth) > scopes.size()) return;
  if (depth == 1) detail::seed_scope_open.store(false);
  scopes.erase(scopes.begin() + (depth - 1), scopes.end());
}

const char* session_random_source_name() noexcept {
  return seeded_here() ? "seeded" : random_source_name();
}

}  // namespace morvi
