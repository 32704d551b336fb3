// The two guards around every R API call of the package:
//
//   with_host_lock  one process-wide lock, re-entrant per thread, that
//                   serialises access to the R API;
//   call_protected  runs an R API region under R_UnwindProtect, so that an R
//                   error or interrupt raised inside it becomes a C++
//                   exception (RJump) instead of a longjmp over C++ frames.
//
// A region is a callable that calls R and writes into objects owned by its
// caller. It must not own C++ objects with destructors across an R API call:
// when R jumps, the region's own frame is left without unwinding. Every C++
// exception a region throws is carried across R's frames and rethrown.
//
// Debug builds check the rule (host/r_api.h): a routine body that calls R's
// allocating API outside a region ends with an Abort naming the call.
#pragma once

#include <csetjmp>
#include <exception>
#include <mutex>
#include <type_traits>
#include <utility>

#include "host/r_api.h"

namespace morvi::host {

// R jumped out of a protected region. The frame that entered the routine
// resumes the jump, with its continuation, once every destructor has run.
struct RJump {};

namespace detail {

std::mutex& host_mutex() noexcept;
bool& holder_flag() noexcept;

// The unwind continuation of the innermost frame. The frame entry makes and
// protects it before any C++ object exists, so that making it cannot jump
// over one.
SEXP current_continuation() noexcept;

// Clears the holder flag before the lock is released, in that order.
class HolderFlagGuard {
 public:
  HolderFlagGuard() noexcept { holder_flag() = true; }
  ~HolderFlagGuard() { holder_flag() = false; }
  HolderFlagGuard(const HolderFlagGuard&) = delete;
  HolderFlagGuard& operator=(const HolderFlagGuard&) = delete;
};

template <class Region>
struct RegionCall {
  Region* region;
  std::exception_ptr failure;
};

template <class Region>
SEXP run_region(void* data) {
  auto* call = static_cast<RegionCall<Region>*>(data);
  try {
    (*call->region)();
  } catch (...) {
    call->failure = std::current_exception();
  }
  return R_NilValue;
}

// Called by R when it jumps out of R_UnwindProtect, after R has left the
// protected context: leaves R's frames for the setjmp in call_protected.
[[noreturn]] void leave_r_frames(void* jump_buffer, Rboolean jump);
void on_region_exit(void* jump_buffer, Rboolean jump);

// The region depth of the checked builds, kept by call_protected.
inline void enter_region() noexcept {
  if constexpr (kCheckRegions) ++region_state().depth;
}
inline void leave_region() noexcept {
  if constexpr (kCheckRegions) --region_state().depth;
}

}  // namespace detail

// Marks a routine body's run (host/frame.h) for the checked builds: from here
// to its end, R's allocating API must run inside a region. An R call that
// reaches a routine again from inside a region starts a new body at depth 0.
class BodyScope {
 public:
  BodyScope() noexcept {
    if constexpr (kCheckRegions) {
      saved_ = detail::region_state();
      detail::region_state() = detail::RegionState{true, 0};
    }
  }
  ~BodyScope() {
    if constexpr (kCheckRegions) detail::region_state() = saved_;
  }
  BodyScope(const BodyScope&) = delete;
  BodyScope& operator=(const BodyScope&) = delete;

 private:
  [[maybe_unused]] detail::RegionState saved_;
};

// Runs `work` under the host-access lock and returns its result. A thread
// that holds the lock already runs `work` directly. The lock and the holder
// flag are released when `work` returns and when it throws.
template <class Work>
decltype(auto) with_host_lock(Work&& work) {
  if (detail::holder_flag()) return std::forward<Work>(work)();
  std::lock_guard<std::mutex> lock(detail::host_mutex());
  detail::HolderFlagGuard flag;
  return std::forward<Work>(work)();
}

// Runs the R API region under the host-access lock and R's unwind protection.
// Throws RJump when R jumps out of it, and rethrows what the region throws.
template <class Region>
void call_protected(Region&& region) {
  using RegionType = std::remove_reference_t<Region>;
  with_host_lock([&] {
    detail::RegionCall<RegionType> call{&region, nullptr};
    std::jmp_buf jump_buffer;
    detail::enter_region();
    if (setjmp(jump_buffer) != 0) {
      detail::leave_region();
      throw RJump{};
    }
    R_UnwindProtect(&detail::run_region<RegionType>, &call, &detail::on_region_exit,
                    &jump_buffer, detail::current_continuation());
    detail::leave_region();
    if (call.failure) std::rethrow_exception(call.failure);
  });
}

// Checks for a user interrupt; an interrupt ends the call through RJump.
void poll_interrupt();

}  // namespace morvi::host
