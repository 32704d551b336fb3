#include "host/frame.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "host/r_api.h"

#include "uuid/entropy.h"

namespace morvi::host {

namespace {

std::unique_ptr<char[]> last_error_text;
const char* last_error_fallback = "morvi: out of memory while reporting an error";

// REprintf formats into a bounded buffer on some consoles: long texts go out
// in pieces, as data, never as a format.
constexpr std::size_t kDiagnosticPiece = 4096;

void print_piece(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); at += kDiagnosticPiece) {
    std::string_view piece = text.substr(at, kDiagnosticPiece);
    REprintf("%.*s", static_cast<int>(piece.size()), piece.data());
  }
}

void set_error_with_routine(const char* prefix, const char* routine, const char* suffix) noexcept {
  try {
    set_last_error(std::string(prefix) + routine + suffix);
  } catch (...) {
    set_last_error(last_error_fallback);
  }
}

}  // namespace

void set_last_error(std::string_view text) noexcept {
  std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
  if (!copy) {
    last_error_text.reset();
    return;
  }
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  last_error_text = std::move(copy);
}

const char* last_error() noexcept {
  return last_error_text ? last_error_text.get() : last_error_fallback;
}

void raise_r_error(std::string_view text) {
  set_last_error(text);
  Rf_error("%s", last_error());
}

bool write_abort_diagnostic(const Abort& abort) noexcept {
  try {
    call_protected([&] {
      REprintf("morvi: abort at %s:%d: ", abort.file, abort.line);
      print_piece(abort.message);
      REprintf("\n");
    });
    return true;
  } catch (const RJump&) {
    return false;
  } catch (...) {
    return true;  // the R error still names the routine
  }
}

namespace detail {

void set_panic_error(const char* routine) noexcept {
  set_error_with_routine("User function panicked: ", routine, "");
}

void set_memory_error(const char* routine) noexcept {
  set_error_with_routine("", routine,
                         ": not enough memory for the native storage of this call");
}

void set_internal_error(const char* routine) noexcept {
  set_error_with_routine("", routine, ": internal error");
}

namespace {

// Plain storage: the slot is read after the C++ frames are gone, by code that
// R's error leaves without unwinding.
struct FailureSlot {
  FailureKind kind = FailureKind::out_of_memory;
  int arg = -1;
  std::int64_t element = 0;
  std::unique_ptr<char[]> detail;
};
FailureSlot failure_slot;

// Name `index` of "a, b, c" into `out` (empty when there is none).
void argument_name(const char* names, int index, char* out, std::size_t size) noexcept {
  std::string_view rest(names);
  for (int i = 0; i < index && !rest.empty(); ++i) {
    std::size_t comma = rest.find(", ");
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
  }
  std::string_view name = rest.substr(0, rest.find(", "));
  if (index < 0) name = {};
  std::size_t length = name.size() < size - 1 ? name.size() : size - 1;
  std::memcpy(out, name.data(), length);
  out[length] = '\0';
}

}  // namespace

void set_failure(const Failure& failure) noexcept {
  failure_slot.kind = failure.kind;
  failure_slot.arg = failure.arg;
  failure_slot.element = failure.element;
  failure_slot.detail.reset(new (std::nothrow) char[failure.detail.size() + 1]);
  if (failure_slot.detail) {
    std::memcpy(failure_slot.detail.get(), failure.detail.data(), failure.detail.size());
    failure_slot.detail[failure.detail.size()] = '\0';
  }
}

void raise_failure_of(const char* routine, const char* arg_names, SEXP const* args,
                      std::size_t count) {
  static char name[128];
  argument_name(arg_names, failure_slot.arg, name, sizeof name);
  const bool has_arg = failure_slot.arg >= 0 && static_cast<std::size_t>(failure_slot.arg) < count;
  SEXP value = has_arg ? args[failure_slot.arg] : R_NilValue;
  SEXP package = Rf_protect(Rf_mkString("morvi"));
  SEXP ns = Rf_protect(R_FindNamespace(package));
  SEXP fun = Rf_protect(Rf_findFun(Rf_install("native_failure"), ns));
  SEXP kind = Rf_protect(Rf_mkString(failure_kind_name(failure_slot.kind)));
  SEXP arg = Rf_protect(Rf_mkString(name));
  SEXP element = Rf_protect(Rf_ScalarReal(static_cast<double>(failure_slot.element)));
  SEXP detail = Rf_protect(Rf_mkString(failure_slot.detail ? failure_slot.detail.get() : ""));
  // The caller's value is data: quoted, so that a symbol, a call or a promise
  // reaches the wording as itself and is never evaluated.
  SEXP quoted = Rf_protect(Rf_lang2(R_QuoteSymbol, value));
  SEXP call = Rf_protect(Rf_lang6(fun, kind, arg, quoted, element, detail));
  Rf_eval(call, ns);
  // native_failure() always raises; this is reached only if it did not.
  Rf_unprotect(9);
  Rf_error("%s: %s", routine, failure_kind_name(failure_slot.kind));
}

namespace {

bool interrupt_requested() noexcept { return R_interrupts_pending != 0; }

// The random source stops retrying a draw that a signal cut short once the
// user has asked R for an interrupt.
[[maybe_unused]] const bool interrupt_probe_set = (set_interrupt_probe(&interrupt_requested), true);

}  // namespace

bool interrupt_pending_now() noexcept {
  if (R_interrupts_pending == 0) return false;
  try {
    poll_interrupt();
  } catch (const RJump&) {
    return true;
  } catch (...) {
  }
  return false;
}

bool is_large_call(SEXP const* args, const bool* counts, std::size_t count) noexcept {
  for (std::size_t i = 0; i < count; ++i) {
    SEXP arg = args[i];
    const int type = TYPEOF(arg);
    if (type != INTSXP && type != REALSXP && type != LGLSXP && type != STRSXP &&
        type != VECSXP && type != RAWSXP) {
      continue;
    }
    const R_xlen_t length = XLENGTH(arg);
    if (length >= kGuardedSize) return true;
    if (!counts[i] || length != 1 || (type != INTSXP && type != REALSXP)) continue;
    if (ALTREP(arg)) return true;
    const double value = type == INTSXP ? INTEGER(arg)[0] : REAL(arg)[0];
    if (value >= static_cast<double>(kGuardedSize)) return true;
  }
  return false;
}

void raise_caught(SEXP condition) {
  Rf_protect(condition);
  SEXP package = Rf_protect(Rf_mkString("morvi"));
  SEXP ns = Rf_protect(R_FindNamespace(package));
  SEXP fun = Rf_protect(Rf_findFun(Rf_install("native_r_error"), ns));
  SEXP quoted = Rf_protect(Rf_lang2(R_QuoteSymbol, condition));
  SEXP call = Rf_protect(Rf_lang2(fun, quoted));
  Rf_eval(call, ns);
  // native_r_error() always raises; this is reached only if it did not.
  Rf_unprotect(6);
  Rf_error("%s", "morvi: an R error in a native routine");
}

}  // namespace detail

}  // namespace morvi::host
