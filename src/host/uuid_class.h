// The `morvi_uuid` vector class on the native side: its record of three
// double fields (layout in uuid/packed.h: hi = bytes 0-5, mid = bytes 6-11,
// lo = bytes 12-15, each the big-endian integer of its bytes; a missing UUID
// has all three NA), read by one conversion and written by one builder.
#pragma once

#include <cstdint>
#include <vector>

#include "host/convert.h"
#include "host/r_api.h"
#include "uuid/uuid.h"

namespace morvi::host {

// A column of UUIDs with a missing flag per element.
struct UuidColumn {
  std::vector<UuidBytes> values;
  std::vector<std::uint8_t> missing;  // 1 where the element is NA (its value is nil)
};

// What each element of a byte argument was.
enum class ByteElement : std::uint8_t { kValue, kMissing, kBad };

// A byte argument (a list of raw vectors and NULLs, a 16-row raw matrix, or
// one raw vector of 16 bytes) read element by element, without judging it:
// the R function reports bad elements, with their lengths, in its own words.
struct ByteColumn {
  std::vector<UuidBytes> values;
  std::vector<ByteElement> status;
};

// The fields of a `morvi_uuid` record: a list of three double vectors of one
// length. Fails ("uuid_record") when it is not, or when an element has a field
// out of its range (naming the element); fails ("uuid_bytes") for a byte
// argument that is neither a list nor raw of a multiple of 16 bytes.
Conversion<UuidColumn> convert_uuid_column(SEXP object);
Conversion<ByteColumn> convert_byte_column(SEXP object);

inline Conversion<UuidColumn> convert(SEXP object, UuidColumn*) { return convert_uuid_column(object); }
inline Conversion<ByteColumn> convert(SEXP object, ByteColumn*) { return convert_byte_column(object); }

// The record's three fields as a named list (hi, mid, lo), NA where
// `missing` (when given) is set; the R function sets the class.
SEXP build_uuid_fields(const std::vector<UuidBytes>& values,
                       const std::vector<std::uint8_t>* missing = nullptr);

// Canonical texts, NA where missing.
SEXP build_uuid_texts(const UuidColumn& column);

// A list of raw vectors of 16 bytes, NULL where missing.
SEXP build_uuid_raws(const UuidColumn& column);

// Routine bodies.
SEXP uuid_fields_from_text(StringList x);
SEXP uuid_fields_from_bytes(ByteColumn x);
SEXP uuid_fields_format(UuidColumn x);
SEXP uuid_fields_raw(UuidColumn x);

}  // namespace morvi::host
