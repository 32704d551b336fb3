// The call frame that every registered entry runs in:
//
//   wrap__<routine>(SEXP...)       makes and protects the unwind continuation,
//     run_routine<Body>(...)       converts the arguments in order, runs the
//                                  body (which ends in a result builder) and
//                                  catches every failure, releasing all C++
//                                  state on the way;
//   back in the entry              return the value, or raise the R error, or
//                                  resume R's own jump: only here, where no
//                                  C++ object is alive.
//
// A routine body is a plain function whose parameter types choose the
// conversions (int32_t count, bool flag, StringList, Text) and which returns
// the built R object.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "host/convert.h"
#include "host/protect.h"
#include "host/r_api.h"
#include "uuid/abort.h"

namespace morvi::host {

// The last-error slot: the text of the most recent R error raised by the
// package. It outlives Rf_error, which does not return, and is replaced by
// the next error.
void set_last_error(std::string_view text) noexcept;
const char* last_error() noexcept;

// Raises `text` as an R error through the last-error slot, with a fixed
// format so that a '%' in the text reaches R unchanged. Call it only from a
// frame that holds no C++ object.
[[noreturn]] void raise_r_error(std::string_view text);

// Writes the abort diagnostic, message and source place, to R's error stream.
// Returns false when R jumped while writing.
bool write_abort_diagnostic(const Abort& abort) noexcept;

namespace detail {

SEXP exchange_continuation(SEXP continuation) noexcept;

enum class Outcome { kValue, kError, kFailure, kJump };

struct FrameOutcome {
  SEXP value;
  Outcome outcome;
};

template <class Body>
struct BodyTraits;

template <class... Params>
struct BodyTraits<SEXP (*)(Params...)> {
  using Values = std::tuple<std::decay_t<Params>...>;
  static constexpr std::size_t arity = sizeof...(Params);
};

// Converts argument I and the ones after it, in order, into `values`; stops
// at the first failure, leaving later arguments unread.
template <std::size_t I, class Values, std::size_t N>
std::optional<RoutineError> convert_from(const std::array<SEXP, N>& args, Values& values) {
  if constexpr (I == N) {
    return std::nullopt;
  } else {
    using Value = std::tuple_element_t<I, Values>;
    auto converted = convert(args[I], static_cast<Value*>(nullptr), ArgIndex{static_cast<int>(I)});
    if (auto* error = std::get_if<RoutineError>(&converted)) return std::move(*error);
    std::get<I>(values) = std::move(std::get<Value>(converted));
    return convert_from<I + 1>(args, values);
  }
}

void set_panic_error(const char* routine) noexcept;
void set_last_failure(Failure&& failure) noexcept;
void set_memory_error(const char* routine) noexcept;
void set_internal_error(const char* routine) noexcept;

template <auto Body, std::size_t N>
FrameOutcome run_routine(const char* routine, const std::array<SEXP, N>& args) noexcept {
  using Traits = BodyTraits<decltype(Body)>;
  static_assert(Traits::arity == N, "entry and body disagree on the argument count");
  std::optional<Abort> abort;
  try {
    typename Traits::Values values;
    if (std::optional<RoutineError> error = convert_from<0>(args, values)) {
      set_last_error(error_text(*error));
      return {nullptr, Outcome::kError};
    }
    return {std::apply(Body, std::move(values)), Outcome::kValue};
  } catch (Failure& failure) {
    set_last_failure(std::move(failure));
    return {nullptr, Outcome::kFailure};
  } catch (Abort& caught) {
    abort.emplace(std::move(caught));
  } catch (const RJump&) {
    return {nullptr, Outcome::kJump};
  } catch (const std::bad_alloc&) {
    set_memory_error(routine);
    return {nullptr, Outcome::kError};
  } catch (...) {
    set_internal_error(routine);
    return {nullptr, Outcome::kError};
  }
  // Everything of the call is released by now; only the message is left.
  if (!write_abort_diagnostic(*abort)) return {nullptr, Outcome::kJump};
  set_panic_error(routine);
  return {nullptr, Outcome::kError};
}

}  // namespace detail

// Raises the last Failure as the R error that R/errors.R words, through
// native_failure(). Call it only from a frame that holds no C++ object.
[[noreturn]] void raise_failure();

// The body of every wrap__ entry. It owns no C++ object, so that Rf_error
// and R_ContinueUnwind may leave it.
template <auto Body, class... Args>
SEXP enter_routine(const char* routine, Args... args) {
  SEXP continuation = Rf_protect(R_MakeUnwindCont());
  SEXP outer = detail::exchange_continuation(continuation);
  detail::FrameOutcome result = detail::run_routine<Body>(routine, std::array<SEXP, sizeof...(Args)>{args...});
  detail::exchange_continuation(outer);
  if (result.outcome == detail::Outcome::kJump) R_ContinueUnwind(continuation);
  Rf_unprotect(1);
  if (result.outcome == detail::Outcome::kError) raise_r_error(last_error());
  if (result.outcome == detail::Outcome::kFailure) raise_failure();
  return result.value;
}

}  // namespace morvi::host
