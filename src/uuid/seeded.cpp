#include "uuid/seeded.h"

#include <thread>
#include <vector>

#include "uuid/chacha20.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace morvi {

namespace detail {
std::atomic<bool> seed_scope_open{false};
}  // namespace detail

namespace {

// The open scopes, innermost last, and the process and thread that opened
// them. Only that thread changes them; others read the owner only after
// seeing seed_scope_open set, which is stored after it.
std::vector<ChaCha20Stream> scopes;
std::thread::id owner_thread;
long owner_process = 0;

// The child of fork() keeps a copy of the scopes but is another process: it
// draws from the operating system, and forgets them when it opens a scope of
// its own. The check costs a system call per draw, inside scopes only.
// Windows has no fork().
long this_process() noexcept {
#if !defined(_WIN32)
  return static_cast<long>(getpid());
#else
  return 0;
#endif
}

}  // namespace

namespace detail {

bool seeded_on_this_thread() noexcept {
  return owner_thread == std::this_thread::get_id() && owner_process == this_process();
}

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
  // The owner is written only while no other thread can see a scope open:
  // before the outermost scope, or in a forked child, which has one thread
  // and forgets its copy of the parent's scopes.
  if (!detail::seed_scope_open.load() || owner_process != this_process()) {
    scopes.clear();
    owner_thread = std::this_thread::get_id();
    owner_process = this_process();
  }
  scopes.push_back(seed_stream(seed));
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
