// Registration: a .Call entry for every routine of the routine list, the
// fourteen contract routines first, then dynamic lookup and symbol forcing
// off, so that R finds exactly these entries, by symbol or by name.
#include "host/init.h"

#include "host/r_api.h"
#include "host/routines.h"

namespace morvi::host {

namespace {

constexpr std::size_t kMaxRoutines = 64;

// Plain storage, so that nothing needs destroying if R jumps while registering.
R_CallMethodDef entries[kMaxRoutines + 1];

}  // namespace

void register_routines(DllInfo* dll) {
  std::size_t count = 0;
  for (; count < kRoutineCount && count < kMaxRoutines; ++count) {
    entries[count] = {kRoutines[count].name, kRoutines[count].fun, kRoutines[count].arity};
  }
  entries[count] = {nullptr, nullptr, 0};
  R_registerRoutines(dll, nullptr, entries, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, FALSE);
}

}  // namespace morvi::host
