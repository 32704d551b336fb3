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
// conversions (the fixed routines' of host/fixed/convert.h, the extension
// routines' of host/arguments.h and the files beside it) and which returns the
// built R object.
#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "host/conversion.h"
#include "host/failures.h"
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

enum class Outcome { kValue, kError, kJump, kFailure };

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
// at the first failure, leaving later arguments unread. A Failure that a
// conversion throws is charged to its argument.
template <std::size_t I, class Values, std::size_t N>
std::optional<ConversionError> convert_from(const std::array<SEXP, N>& args, Values& values) {
  if constexpr (I == N) {
    return std::nullopt;
  } else {
    using Value = std::tuple_element_t<I, Values>;
    try {
      auto converted = convert(args[I], static_cast<Value*>(nullptr), ArgIndex{static_cast<int>(I)});
      if (auto* error = std::get_if<ConversionError>(&converted)) return std::move(*error);
      std::get<I>(values) = std::move(std::get<Value>(converted));
      if constexpr (KnowsItsArgument<Value>::value) std::get<I>(values).arg = static_cast<int>(I);
    } catch (Failure& failure) {
      if (failure.arg < 0) failure.arg = static_cast<int>(I);
      throw;
    }
    return convert_from<I + 1>(args, values);
  }
}

void set_panic_error(const char* routine) noexcept;

// Whether the user has asked for an interrupt that R has not yet served; if
// so, serves it: R's jump is caught here and the call's frame resumes it
// (true). False when no interrupt is pending.
bool interrupt_pending_now() noexcept;
void set_memory_error(const char* routine) noexcept;
void set_internal_error(const char* routine) noexcept;

// The failure slot: the caller's fault that an extension routine reports,
// kept until the entry hands it to R.
void set_failure(const Failure& failure) noexcept;

// Runs `raise`, a call of a fail_ function (host/failures.h), and keeps the
// Failure it raises in the slot.
template <class Raise>
FrameOutcome report_failure(Raise raise) noexcept {
  try {
    raise();
  } catch (const Failure& failure) {
    set_failure(failure);
  }
  return {nullptr, Outcome::kFailure};
}

// Runs one call of a routine body. A contract routine reports every failure
// by its fixed texts. An extension routine reports a Failure, and an Abort
// of the operating system's sources or exhausted memory, as the caller's
// error (kFailure); an internal Abort the same way as a contract routine.
template <auto Body, bool Extension, std::size_t N>
FrameOutcome run_routine(const char* routine, const std::array<SEXP, N>& args) noexcept {
  using Traits = BodyTraits<decltype(Body)>;
  static_assert(Traits::arity == N, "entry and body disagree on the argument count");
  std::optional<Abort> abort;
  try {
    BodyScope body;
    typename Traits::Values values;
    if (std::optional<ConversionError> error = convert_from<0>(args, values)) {
      set_last_error(error->text);
      return {nullptr, Outcome::kError};
    }
    return {std::apply(Body, std::move(values)), Outcome::kValue};
  } catch (Abort& caught) {
    if (Extension && caught.source != OsSource::kNone) {
      // A source that failed while an interrupt is pending (a draw cut short
      // by Ctrl-C) ends the call as the interrupt.
      if (interrupt_pending_now()) return {nullptr, Outcome::kJump};
      return report_failure([&] {
        if (caught.source == OsSource::kRandom) fail_random_source_failed(std::move(caught.message));
        if (caught.source == OsSource::kHostState) fail_host_state_unavailable(std::move(caught.message));
        fail_clock_failed(std::move(caught.message));
      });
    }
    abort.emplace(std::move(caught));
  } catch (const Failure& failure) {
    set_failure(failure);
    return {nullptr, Outcome::kFailure};
  } catch (const RJump&) {
    return {nullptr, Outcome::kJump};
  } catch (const std::bad_alloc&) {
    if (Extension) return report_failure([] { fail_out_of_memory(); });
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

// Raises the failure in the slot as R's classed error, worded by the R
// function native_failure() of the package namespace with the argument's
// name (taken from `arg_names`, "a, b, c") and value at hand. Call it only
// from a frame that holds no C++ object.
template <std::size_t N>
[[noreturn]] void raise_failure(const char* routine, const char* arg_names,
                                const std::array<SEXP, N>& args);
[[noreturn]] void raise_failure_of(const char* routine, const char* arg_names, SEXP const* args,
                                   std::size_t count);

template <std::size_t N>
void raise_failure(const char* routine, const char* arg_names, const std::array<SEXP, N>& args) {
  raise_failure_of(routine, arg_names, args.data(), N);
}

}  // namespace detail

// The body of every wrap__ entry. It owns no C++ object, so that Rf_error,
// R_ContinueUnwind and the raising of a failure may leave it.
namespace detail {

// A call at least this large (a count, or an argument's length) runs under
// R's error catching, so that an R allocation that runs out of memory is
// reported as the package's memory error. Smaller calls skip its cost (a few
// microseconds): their allocations are too small to fail alone.
inline constexpr R_xlen_t kGuardedSize = R_xlen_t{1} << 16;

// Whether the native type of an argument is a count that sizes the call
// (host/arguments.h: Count declares kSizesCall).
template <class T, class = void>
struct SizesCall : std::false_type {};
template <class T>
struct SizesCall<T, std::void_t<decltype(T::kSizesCall)>> : std::bool_constant<T::kSizesCall> {};

// The positions of a body's count arguments, from its parameter types.
template <class Body>
struct CountPositions;
template <class... Params>
struct CountPositions<SEXP (*)(Params...)> {
  static constexpr std::array<bool, sizeof...(Params)> value{SizesCall<std::decay_t<Params>>::value...};
};

// Whether the arguments ask for a large call: any argument at least
// kGuardedSize long, or a count argument (`counts[i]`, from the routine's
// parameter types) that is a single number at least kGuardedSize. A single
// number anywhere else (a time, a clock sequence) says nothing of the size.
// Reads no ALTREP element: an ALTREP count is taken as large.
bool is_large_call(SEXP const* args, const bool* counts, std::size_t count) noexcept;

template <auto Body, std::size_t N>
struct GuardedRun {
  const char* routine;
  const std::array<SEXP, N>* args;
  SEXP continuation;
  FrameOutcome result;
  bool caught;
};

// Runs the routine inside R's error catching. A jump out of it (an error, an
// interrupt) is resumed here, inside the catching, once the C++ frames of the
// routine are gone.
template <auto Body, std::size_t N>
SEXP run_guarded(void* data) {
  auto* run = static_cast<GuardedRun<Body, N>*>(data);
  SEXP outer = exchange_continuation(run->continuation);
  run->result = run_routine<Body, true>(run->routine, *run->args);
  exchange_continuation(outer);
  if (run->result.outcome == Outcome::kJump) R_ContinueUnwind(run->continuation);
  return R_NilValue;
}

template <auto Body, std::size_t N>
SEXP catch_guarded(SEXP condition, void* data) {
  static_cast<GuardedRun<Body, N>*>(data)->caught = true;
  return condition;
}

// Raises the R error `condition` caught in a large call again, or the
// package's memory error when it is R's report of exhausted memory
// (native_r_error() in R/errors.R). Call it only from a frame that holds no
// C++ object.
[[noreturn]] void raise_caught(SEXP condition);

}  // namespace detail

template <auto Body, bool Extension, class... Args>
SEXP enter_routine(const char* routine, const char* arg_names, Args... args) {
  SEXP continuation = Rf_protect(R_MakeUnwindCont());
  const std::array<SEXP, sizeof...(Args)> argv{args...};
  if constexpr (Extension) {
    if (detail::is_large_call(argv.data(), detail::CountPositions<decltype(Body)>::value.data(),
                              argv.size())) {
      detail::GuardedRun<Body, sizeof...(Args)> run{
          routine, &argv, continuation, {nullptr, detail::Outcome::kError}, false};
      SEXP caught = R_tryCatchError(&detail::run_guarded<Body, sizeof...(Args)>, &run,
                                    &detail::catch_guarded<Body, sizeof...(Args)>, &run);
      if (run.caught) detail::raise_caught(caught);
      Rf_unprotect(1);
      if (run.result.outcome == detail::Outcome::kError) raise_r_error(last_error());
      if (run.result.outcome == detail::Outcome::kFailure) {
        detail::raise_failure(routine, arg_names, argv);
      }
      return run.result.value;
    }
  }
  SEXP outer = detail::exchange_continuation(continuation);
  detail::FrameOutcome result = detail::run_routine<Body, Extension>(routine, argv);
  detail::exchange_continuation(outer);
  if (result.outcome == detail::Outcome::kJump) R_ContinueUnwind(continuation);
  Rf_unprotect(1);
  if (result.outcome == detail::Outcome::kError) raise_r_error(last_error());
  if (result.outcome == detail::Outcome::kFailure) detail::raise_failure(routine, arg_names, argv);
  return result.value;
}

// The .Call entry of the routine `Body` named `Name`: a function of as many
// SEXP arguments as the body has parameters.
template <std::size_t>
using EntryArg = SEXP;

template <auto Body, const char* Name, const char* ArgNames, bool Extension,
          class Indices = std::make_index_sequence<detail::BodyTraits<decltype(Body)>::arity>>
struct Entry;

template <auto Body, const char* Name, const char* ArgNames, bool Extension, std::size_t... I>
struct Entry<Body, Name, ArgNames, Extension, std::index_sequence<I...>> {
  static constexpr int arity = sizeof...(I);
  static SEXP call(EntryArg<I>... args) {
    return enter_routine<Body, Extension>(Name, ArgNames, args...);
  }
};

}  // namespace morvi::host
