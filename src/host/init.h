// The registration that the package's init entry performs.
#pragma once

#include "host/r_api.h"

namespace morvi::host {

// Registers every routine, fixed and extension, as a .Call entry wrap__<name>
// with its argument count; turns dynamic lookup and symbol forcing off.
void register_routines(DllInfo* dll);

}  // namespace morvi::host
