// The UUIDs of versions 1 and 6 with the fields that a caller may fix: the
// node and the clock sequence, and the times, which may be left to the
// clock. Each argument is read whole by its conversion (host/arguments.h),
// every element checked, before any UUID is made.
#pragma once

#include <cstdint>
#include <vector>

#include "host/r_api.h"
#include "host/arguments.h"
#include "host/times.h"
#include "uuid/time_based.h"

namespace morvi::host {

// `n` version 1 or 6 (`version`) UUIDs with the fields the caller fixed
// (process_gregorian_fixed): `time`, `node` and `clock_seq` each NULL or
// of length 1 or `n` (else time_length_mismatch or
// argument_length_mismatch), every time checked as gregorian_at_times
// checks them, before any UUID is made.
SEXP gregorian_fixed(int version, std::size_t count, OutForm form, const MaybeSeconds& time,
                     const NodeArg& node, const ClockSeqArg& clock_seq);

// uuid_v1() and uuid_v6(): at the clock's time, at given times, or with
// the caller's node and clock sequence, in the form `as_raw` and `as`
// choose. With `n_missing` (R's missing(n)), one UUID per element of the
// longest of `time`, `node` and `clock_seq`.
SEXP gregorian_uuids(int version, Count n, AsRaw as_raw, FormArg as, const MaybeSeconds& time,
                     const NodeArg& node, const ClockSeqArg& clock_seq, bool n_missing);

}  // namespace morvi::host
