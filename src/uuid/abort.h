// How a routine body fails: an Abort exception carrying its message and the
// source place that raised it. Only the host's call frame catches it; it writes
// the diagnostic and turns it into the R error that names the routine.
#pragma once

#include <string>
#include <utility>

namespace morvi {

struct Abort {
  std::string message;
  const char* file;
  int line;
};

[[noreturn]] inline void raise_abort(std::string message, const char* file, int line) {
  throw Abort{std::move(message), file, line};
}

}  // namespace morvi

#define MORVI_ABORT(message) ::morvi::raise_abort((message), __FILE__, __LINE__)
