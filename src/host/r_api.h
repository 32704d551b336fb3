// R's C API, included the one way this package includes it: after the C++
// standard headers, without R's short-name macros.
#pragma once

#include <cstddef>
#include <cstdint>

#define R_NO_REMAP
#define STRICT_R_HEADERS
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
