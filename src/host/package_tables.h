// The package's own tables that its R code reads, so that R lists no names
// of its own: the failure kinds with the R functions that word them
// (host/failures.h, R/errors.R), the names of the text forms and of the
// spellings (uuid/text.h, uuid/spellings.h) and of the generators' `as`
// (host/arguments.h).
#pragma once

#include "host/r_api.h"

namespace morvi::host {

// A named list: `failure_kinds`, a character vector of wording functions
// named by kind; `text_forms` and `spellings`, the names in the order of
// TextStyle and Spelling; `forms`, the names of `as` ("string", "raw",
// "uuid").
SEXP package_tables();

}  // namespace morvi::host
