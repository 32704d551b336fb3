#include "host/frame.h"

#include <cstring>
#include <memory>
#include <string>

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

namespace {
// The last Failure: its parts outlive the frame that caught it.
const char* failure_kind = "";
int failure_arg = -1;
double failure_element = 0;
std::string failure_detail;
}  // namespace

void raise_failure() {
  SEXP ns = Rf_protect(R_FindNamespace(Rf_protect(Rf_mkString("morvi"))));
  SEXP kind = Rf_protect(Rf_mkString(failure_kind));
  SEXP arg = Rf_protect(Rf_ScalarInteger(failure_arg));
  SEXP element = Rf_protect(Rf_ScalarReal(failure_element));
  SEXP detail = Rf_protect(Rf_ScalarString(Rf_mkCharLenCE(
      failure_detail.data(), static_cast<int>(failure_detail.size()), CE_BYTES)));
  SEXP call = Rf_protect(Rf_lang5(Rf_install("native_failure"), kind, arg, element, detail));
  Rf_eval(call, ns);
  Rf_unprotect(7);
  Rf_error("%s", "morvi: native_failure() returned");
}

namespace detail {

void set_last_failure(Failure&& failure) noexcept {
  failure_kind = failure.kind;
  failure_arg = failure.arg;
  failure_element = static_cast<double>(failure.element);
  try {
    failure_detail = std::move(failure.detail);
  } catch (...) {
    failure_detail.clear();
  }
}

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

}  // namespace detail

}  // namespace morvi::host
