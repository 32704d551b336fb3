// The generators as the R routines use them: bound to the process-wide
// generator states, the OS random source and the OS wall clock. This is the
// only place where those are wired together; the generator logic itself takes
// them as parameters.
#pragma once

#include "uuid/uuid.h"

namespace morvi {

UuidBytes process_v4();
UuidBytes process_v1();
UuidBytes process_v6();
UuidBytes process_v7();

}  // namespace morvi
