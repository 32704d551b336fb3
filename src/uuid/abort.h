// How a core function fails: an Abort, an internal fault carrying its message
// and the source place that raised it. Only the host's call frame catches it;
// it writes the diagnostic and turns it into the R error that names the
// routine. `source` is set when the fault is the operating system's (its
// random source or its clock), so that the host can report it to the caller
// in plain words instead.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace morvi {

// Which of the operating system's sources failed, if any (kHostState: the
// memory that the processes of a host share, host_state.h).
enum class OsSource : std::uint8_t { kNone, kRandom, kClock, kHostState };

struct Abort {
  std::string message;
  const char* file;
  int line;
  OsSource source = OsSource::kNone;
};

[[noreturn]] inline void raise_abort(std::string message, const char* file, int line,
                                     OsSource source = OsSource::kNone) {
  throw Abort{std::move(message), file, line, source};
}

}  // namespace morvi

#define MORVI_ABORT(message) ::morvi::raise_abort((message), __FILE__, __LINE__)
#define MORVI_ABORT_OS(source, message) \
  ::morvi::raise_abort((message), __FILE__, __LINE__, ::morvi::OsSource::source)
