// How a routine body fails.
//
// Abort: an internal fault, carrying its message and the source place that
// raised it. Only the host's call frame catches it; it writes the diagnostic
// and turns it into the R error that names the routine. `kind` is set when
// the fault is the operating system's (its random source or its clock), so
// that the exported functions can say in plain words what failed.
//
// Failure: a fault of the caller's arguments, raised by the conversions and
// bodies of the extension routines. The frame hands it to R, which words the
// message with the argument's name and value at hand (R/errors.R).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace morvi {

struct Abort {
  std::string message;
  const char* file;
  int line;
  const char* kind = nullptr;  // "random" or "clock" for an OS source; else null
};

[[noreturn]] inline void raise_abort(std::string message, const char* file, int line,
                                     const char* kind = nullptr) {
  throw Abort{std::move(message), file, line, kind};
}

struct Failure {
  explicit Failure(const char* kind, int arg = -1, std::int64_t element = 0,
                   std::string detail = {})
      : kind(kind), arg(arg), element(element), detail(std::move(detail)) {}

  const char* kind;      // picks the wording: a word that R/errors.R knows
  int arg;               // 0-based index of the argument at fault, or -1
  std::int64_t element;  // 1-based element at fault, or 0 for none
  std::string detail;    // anything more the wording needs; may be empty
};

}  // namespace morvi

#define MORVI_ABORT(message) ::morvi::raise_abort((message), __FILE__, __LINE__)
#define MORVI_ABORT_OS(kind, message) ::morvi::raise_abort((message), __FILE__, __LINE__, (kind))
