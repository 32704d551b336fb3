// Registration: a wrap__ entry for every record of the routine metadata table,
// then dynamic lookup and symbol forcing off, so that R finds exactly these
// entries, by symbol or by name.
#include <cstdio>
#include <cstring>

#include "host/init.h"
#include "host/metadata.h"
#include "host/r_api.h"

namespace morvi::host {
extern const R_CallMethodDef kExtensionEntries[];
}

namespace {

constexpr std::size_t kMaxRoutines = 32;
constexpr std::size_t kMaxEntryName = 64;

// Plain storage, so that nothing needs destroying if R jumps while registering.
struct EntryTable {
  char names[kMaxRoutines][kMaxEntryName];
  R_CallMethodDef entries[kMaxRoutines + 1];
};

void fill_entry_table(EntryTable& table) noexcept {
  std::size_t count = 0;
  try {
    const morvi::host::Metadata metadata = morvi::host::get_morvi_metadata();
    for (const morvi::host::RoutineRecord& record : metadata.functions) {
      if (count == kMaxRoutines) break;
      char* name = table.names[count];
      std::snprintf(name, kMaxEntryName, "wrap__%.*s", static_cast<int>(record.mod_name.size()),
                    record.mod_name.data());
      table.entries[count] = {name, record.entry, static_cast<int>(record.args.size())};
      ++count;
    }
  } catch (...) {
    // Out of memory at load: register what was formed.
  }
  for (const R_CallMethodDef* extension = morvi::host::kExtensionEntries;
       extension->name != nullptr && count < kMaxRoutines; ++extension) {
    table.entries[count++] = *extension;
  }
  table.entries[count] = {nullptr, nullptr, 0};
}

}  // namespace

namespace morvi::host {

void register_routines(DllInfo* dll) {
  EntryTable table;
  fill_entry_table(table);
  R_registerRoutines(dll, nullptr, table.entries, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, FALSE);
}

}  // namespace morvi::host
