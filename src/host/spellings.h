// The routine bodies of the spellings other systems use (uuid/spellings.h):
// text in any style out, UUIDs in any spelling or byte order in, TypeIDs and
// the two 64-bit halves. They configure the UUID argument's reader and hand
// it to the inspectors of host/uuid_views.h and host/uuid_class.h and to the
// one writer (host/result.h).
#pragma once

#include <optional>
#include <string>

#include "host/arguments.h"
#include "host/failures.h"
#include "host/r_api.h"
#include "host/times.h"
#include "host/uuid_input.h"
#include "uuid/spellings.h"
#include "uuid/text.h"

namespace morvi::host {

// `x` read as `from` says (TypeIDs with `prefix` when one is given), bytes
// in `order`, in `view`. The strict view is TRUE only for the RFC variant
// with a version from 1 to 8 and for the nil and max UUIDs. A half of the
// int64 view that is -2^63, which integer64 keeps for NA, is the failure
// int64_na_half.
SEXP read_uuids(UuidInput x, ReadView view, const FromName& from, const TypeIdPrefix& prefix,
                ByteOrder order);

// uuid_format(): the text of every value of `x` (bytes in `order`) in
// `style`, one of the hexadecimal forms or spellings (arguments.h). `upper`
// must be FALSE with a spelling of one case (upper_case_sensitive).
SEXP format_in_style(UuidInput x, std::size_t style, Flag upper, ByteOrderArg order);

// uuid_parse(): `x` read as `from` says (TypeIDs with `prefix`, which only
// `from = "typeid"` takes: prefix_without_typeid), in the form `as`:
// canonical text, raw vectors in `order`, the field columns or the two
// integer64 halves as a data frame (needs_bit64 without bit64).
SEXP parse_uuids(UuidInput x, ParseFormArg as, const FromName& from, const TypeIdPrefix& prefix,
                 ByteOrderArg order);

// Refuses a `prefix` given with a `from` that reads no TypeIDs, then a
// prefix that is none.
void check_prefix_for(const FromName& from, const TypeIdPrefix& prefix);

// Raises needs_bit64 for `what` unless the bit64 package can be loaded.
void require_bit64(const char* what);

// The UUIDs of `x`, read as `from` says with bytes in `order`, in the other
// layout of versions 1 and 6 (`from_version` 1: to version 6; 6: to 1), in
// `form`; raw results in `order` too. Refused elements as in
// convert_v1_to_v6.
SEXP convert_read_gregorian(UuidInput x, FormArg as, const FromName& from, ByteOrder order,
                            int from_version);

// Text of every value of `x` (bytes in `order`) in `style`.
SEXP spell_uuids(UuidInput x, const StyleName& style, bool upper, ByteOrder order);

// The TypeIDs of the values of `x` with `prefix` (none when empty).
SEXP typeids_of(UuidInput x, const TypeIdPrefix& prefix, ByteOrder order);

// The UUIDs of the halves `msb` and `lsb` in `form`, of one length or one
// of them of length 1 (recycled; else the failure int64_lengths_mismatch);
// NA (-2^63) in either gives a missing UUID. The halves are copied a chunk
// at a time in regions, never read past them.
SEXP uuids_of_halves(const Int64Payload& msb, const Int64Payload& lsb, OutForm form);

// uuid_from_int64(): `as`, then bit64, then each half judged in turn.
SEXP uuids_from_int64(const Int64Payload& msb, const Int64Payload& lsb, FormName as);

// uuid_timestamp(): seconds since 1970 as POSIXct in UTC, read as `from`
// says with bytes in `order`, to the millisecond or (`precision`) the step;
// the fraction of a ULID is fraction_of_ulid.
SEXP timestamps_read(UuidInput x, PrecisionArg precision, const FromName& from, ByteOrderArg order);

}  // namespace morvi::host
