// A registered routine's .Call entry, as the routine lists make it (the fixed
// routines' in host/fixed/routines.h, the extension routines' in
// host/routines.h) and the registration table (host/init.cpp) takes it.
#pragma once

#include <cstddef>

#include "host/frame.h"
#include "host/r_api.h"

namespace morvi::host {

struct CallEntry {
  const char* name;  // "wrap__<routine>"
  DL_FUNC fun;
  int arity;
};

// Expands a routine list to its length: `0 LIST(MORVI_COUNT_ROUTINE)`.
#define MORVI_COUNT_ROUTINE(...) +1

// Counts the names in "a, b, c".
constexpr int count_names(const char* names) {
  if (*names == '\0') return 0;
  int count = 1;
  for (; *names != '\0'; ++names) count += *names == ',';
  return count;
}

// The entry of the routine `Body`; `Name` and `Args` are objects with linkage
// (template arguments) holding the routine's name and its argument names.
template <auto Body, const char* Name, const char* Args, bool Extension>
CallEntry call_entry(const char* entry_name) {
  using E = Entry<Body, Name, Args, Extension>;
  static_assert(!Extension || count_names(Args) == E::arity,
                "an extension's argument names and its body's parameters disagree");
  // Through void (*)(), the type that stands for any function pointer.
  auto fun = reinterpret_cast<void (*)()>(&E::call);
  return CallEntry{entry_name, reinterpret_cast<DL_FUNC>(fun), E::arity};
}

}  // namespace morvi::host
