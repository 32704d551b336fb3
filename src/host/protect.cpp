/*
 * Backs the two guards with one mutex, a per-thread holder flag and one shared continuation
 * pointer, and turns R's jump into a longjmp back to call_protected.
 */
#include "host/protect.h"

namespace morvi::host {

namespace detail {

namespace {
SEXP innermost_continuation = nullptr;
}

std::mutex& host_mutex() noexcept {
  static std::mutex mutex;
  return mutex;
}

bool& holder_flag() noexcept {
  thread_local bool holds = false;
  return holds;
}

SEXP current_continuation() noexcept { return innermost_continuation; }

SEXP exchange_continuation(SEXP continuation) noexcept {
  SEXP previous = innermost_continuation;
  innermost_continuation = continuation;
  return previous;
}

void leave_r_frames(void* jump_buffer, Rboolean) {
  std::longjmp(*static_cast<std::jmp_buf*>(jump_buffer), 1);
}

void on_region_exit(void* jump_buffer, Rboolean jump) {
  // R calls this on a normal exit too, with `jump` false, and it must then simply return.
  if (jump) leave_r_frames(jump_buffer, jump);
}

}  // namespace detail

void poll_interrupt() {
  call_protected([] { R_CheckUserInterrupt(); });
}

}  // namespace morvi::host
