// Registration: the one table of .Call entries, the fixed routines first (in
// their pinned order), then the extension routines in the order of their
// list; then dynamic lookup and symbol forcing off, so that R finds exactly
// these entries, by symbol or by name.
//
// This is the one file that sees both families: it owns no routine, no
// conversion and no error text, only the order in which R learns the two
// lists' entries.
#include "host/init.h"

#include <cstddef>

#include "host/call_entry.h"
#include "host/fixed/routines.h"
#include "host/r_api.h"
#include "host/routines.h"

namespace morvi::host {

namespace {

// Sized by the two lists, so that a routine added to either is registered.
constexpr std::size_t kRoutineCount = kFixedRoutineCount + kExtensionRoutineCount;

// Plain storage, so that nothing needs destroying if R jumps while
// registering; the last entry is R's terminator.
R_CallMethodDef entries[kRoutineCount + 1];

void add_entries(const CallEntry* list, std::size_t count, std::size_t& at) {
  for (std::size_t i = 0; i < count; ++i, ++at) {
    entries[at] = {list[i].name, list[i].fun, list[i].arity};
  }
}

}  // namespace

void register_routines(DllInfo* dll) {
  std::size_t at = 0;
  add_entries(kFixedRoutines, kFixedRoutineCount, at);
  add_entries(kExtensionRoutines, kExtensionRoutineCount, at);
  entries[at] = {nullptr, nullptr, 0};
  R_registerRoutines(dll, nullptr, entries, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, FALSE);
}

}  // namespace morvi::host
