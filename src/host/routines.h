// The registration table that the routine list (host/routines.cpp) expands
// to: every routine's .Call entry, the fourteen contract routines first.
#pragma once

#include <cstddef>

#include "host/r_api.h"

namespace morvi::host {

struct CallEntry {
  const char* name;  // "wrap__<routine>"
  DL_FUNC fun;
  int arity;
};

extern const CallEntry kRoutines[];
extern const std::size_t kRoutineCount;

}  // namespace morvi::host
