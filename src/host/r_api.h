// R's C API, included the one way this package includes it: after the C++
// standard headers, without R's short-name macros, and with the calls that
// allocate or jump checked against the region rules (host/protect.h). No
// other file includes an R header (tests/testthat/test-rooms.R).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define R_NO_REMAP
#define STRICT_R_HEADERS
#include <R.h>
#include <Rinternals.h>
#include <R_ext/GraphicsEngine.h>  // R_interrupts_pending, which the frame reads
#include <R_ext/Rdynload.h>
#include <R_ext/Riconv.h>
#include <R_ext/Visibility.h>

#include "uuid/abort.h"

namespace morvi::host {

// With MORVI_DEBUG_REGIONS defined, a routine body that calls one of the R
// functions below outside a call_protected region (where an R error would
// jump over its C++ frames) ends the call with an Abort that names the
// function and the place: "User function panicked: <routine>" with the place
// on R's error stream. The frame entry and the raising of errors, which run
// where no C++ object is alive, are outside any body and not checked.
// Without the define the checks compile to nothing.
#if defined(MORVI_DEBUG_REGIONS)
inline constexpr bool kCheckRegions = true;
#else
inline constexpr bool kCheckRegions = false;
#endif

namespace detail {

// Of this thread: whether a routine body is running (host/frame.h), and how
// many regions it is inside (host/protect.h).
struct RegionState {
  bool in_body = false;
  int depth = 0;
};

inline RegionState& region_state() noexcept {
  thread_local RegionState state;
  return state;
}

inline void check_in_region([[maybe_unused]] const char* function,
                            [[maybe_unused]] const char* file, [[maybe_unused]] int line) {
  if constexpr (kCheckRegions) {
    const RegionState& state = region_state();
    if (state.in_body && state.depth == 0) {
      raise_abort(std::string(function) + " called outside a protected region", file, line);
    }
  }
}

}  // namespace detail

}  // namespace morvi::host

// Every call of these in the package goes through the check. A function-like
// macro does not expand inside its own expansion, so `function(...)` below
// is R's own.
#define MORVI_CHECKED_R_CALL(function, ...) \
  (::morvi::host::detail::check_in_region(#function, __FILE__, __LINE__), function(__VA_ARGS__))
#define Rf_allocVector(...) MORVI_CHECKED_R_CALL(Rf_allocVector, __VA_ARGS__)
#define Rf_protect(...) MORVI_CHECKED_R_CALL(Rf_protect, __VA_ARGS__)
#define Rf_mkChar(...) MORVI_CHECKED_R_CALL(Rf_mkChar, __VA_ARGS__)
#define Rf_mkCharCE(...) MORVI_CHECKED_R_CALL(Rf_mkCharCE, __VA_ARGS__)
#define Rf_mkCharLenCE(...) MORVI_CHECKED_R_CALL(Rf_mkCharLenCE, __VA_ARGS__)
#define Rf_mkString(...) MORVI_CHECKED_R_CALL(Rf_mkString, __VA_ARGS__)
#define Rf_ScalarInteger(...) MORVI_CHECKED_R_CALL(Rf_ScalarInteger, __VA_ARGS__)
#define Rf_ScalarLogical(...) MORVI_CHECKED_R_CALL(Rf_ScalarLogical, __VA_ARGS__)
#define Rf_ScalarReal(...) MORVI_CHECKED_R_CALL(Rf_ScalarReal, __VA_ARGS__)
#define Rf_ScalarString(...) MORVI_CHECKED_R_CALL(Rf_ScalarString, __VA_ARGS__)
#define Rf_getAttrib(...) MORVI_CHECKED_R_CALL(Rf_getAttrib, __VA_ARGS__)
#define Rf_setAttrib(...) MORVI_CHECKED_R_CALL(Rf_setAttrib, __VA_ARGS__)
#define Rf_classgets(...) MORVI_CHECKED_R_CALL(Rf_classgets, __VA_ARGS__)
#define Rf_translateCharUTF8(...) MORVI_CHECKED_R_CALL(Rf_translateCharUTF8, __VA_ARGS__)
#define Rf_install(...) MORVI_CHECKED_R_CALL(Rf_install, __VA_ARGS__)
#define Rf_lang2(...) MORVI_CHECKED_R_CALL(Rf_lang2, __VA_ARGS__)
#define Rf_lang6(...) MORVI_CHECKED_R_CALL(Rf_lang6, __VA_ARGS__)
#define Rf_eval(...) MORVI_CHECKED_R_CALL(Rf_eval, __VA_ARGS__)
#define Rf_error(...) MORVI_CHECKED_R_CALL(Rf_error, __VA_ARGS__)
#define R_CheckUserInterrupt(...) MORVI_CHECKED_R_CALL(R_CheckUserInterrupt, __VA_ARGS__)
