// The package's one exported symbol, called by R once when it loads the
// library. Registration is the only work done at load.
#include "host/init.h"

#include "host/r_api.h"

extern "C" attribute_visible void R_init_morvi(DllInfo* dll) { morvi::host::register_routines(dll); }
