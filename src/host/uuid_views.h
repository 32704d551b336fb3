// The inspectors over a UUID argument (host/uuid_input.h): validation,
// version, the parsed views and text in a chosen style. Each walks its input
// once, chunk by chunk, and fills a result allocated once at its final length,
// so that its native memory is a constant whatever the input's length. Each
// result keeps the input's names (UuidInput::attach_names), except the field
// view, a data frame whose rows are numbered.
#pragma once

#include "host/arguments.h"
#include "host/r_api.h"
#include "host/uuid_input.h"
#include "uuid/text.h"

namespace morvi::host {

// Logical: TRUE for a value, FALSE for an invalid element (text the parser
// refuses, bytes that are not 16), NA for a missing one.
SEXP validate_uuids(const UuidInput& x);

// Integer: the version nibble of a value; NA for a missing element and for
// text that is no UUID. Bytes that are not 16 are refused.
SEXP uuid_versions(const UuidInput& x);

// Character: the text of every value in `style`; NA for a missing element.
// An invalid element is refused.
SEXP format_uuids(const UuidInput& x, TextStyle style, bool upper);

// List: a raw vector of 16 bytes per value, in the GUID order when `guid` is
// set (uuid/spellings.h), NULL for a missing element. An invalid element is
// refused.
SEXP uuid_raw_list(const UuidInput& x, bool guid = false);

// The named list of the nine field columns (inspect/fields.h). A missing or
// invalid element is refused.
SEXP uuid_field_columns(const UuidInput& x);

}  // namespace morvi::host
