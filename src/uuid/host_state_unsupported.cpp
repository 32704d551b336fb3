// The host's version 7 word where no form is built (macOS and Windows are
// described in ARCHITECTURE.md): every use fails and says so.
#if !defined(__linux__)

#include "uuid/host_state.h"

namespace morvi {

std::string host_state_path() { return "the host's version 7 state"; }

HostWord& map_host_state(const std::string& path) {
  MORVI_ABORT_OS(kHostState, path + " is built on Linux only; this platform has no shared form of it yet");
}

}  // namespace morvi

#endif  // !__linux__
