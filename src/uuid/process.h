// The generators as the R routines use them: bound to the process-wide
// generator states, the OS random source and the OS wall clock. This is the
// only place where those are wired together; the generator logic itself takes
// them as parameters.
#pragma once

#include <cstdint>
#include <vector>

#include "uuid/uuid.h"

namespace morvi {

UuidBytes process_v4();
UuidBytes process_v1();
UuidBytes process_v6();
UuidBytes process_v7();

// Version 7 UUIDs for the given milliseconds (generate_v7_at_batch) from the
// OS random source; the session's version 7 state is not touched. `poll` is
// the interrupt check.
std::vector<UuidBytes> process_v7_at(const std::vector<std::uint64_t>& millis, void (*poll)());

}  // namespace morvi
