// The fields that a caller of versions 1 and 6 may fix: the node and the
// clock sequence, and the times, which may be left to the clock. Each is
// read whole, every element checked, before any UUID is made.
#pragma once

#include <cstdint>
#include <vector>

#include "host/r_api.h"
#include "host/arguments.h"
#include "host/times.h"
#include "uuid/time_based.h"

namespace morvi::host {

// `node`: NULL (random nodes), a character vector of nodes as
// parse_node_text reads them (a factor is taken as its labels), one raw
// vector of 6 bytes (one node), or a list of such raw vectors. Anything
// else is the failure not_a_node; an element that is no node (NA
// included) is node_invalid for it.
struct NodeArg {
  bool given = false;
  std::vector<NodeId> nodes;
  int arg = -1;  // the routine's argument (the frame sets it)
};
Conversion<NodeArg> convert_node(SEXP object);
inline Conversion<NodeArg> convert(SEXP object, NodeArg*) { return convert_node(object); }

// `clock_seq`: NULL (drawn), or an integer or double vector without a class
// of whole numbers 0 to 16383. Any other vector is not_a_clock_seq; NA, a
// fraction or a number outside the range is clock_seq_invalid for it.
struct ClockSeqArg {
  bool given = false;
  std::vector<std::uint16_t> values;
  int arg = -1;  // the routine's argument (the frame sets it)
};
Conversion<ClockSeqArg> convert_clock_seq(SEXP object);
inline Conversion<ClockSeqArg> convert(SEXP object, ClockSeqArg*) { return convert_clock_seq(object); }

// `time`: NULL (the clock's), or times as Seconds reads them.
struct MaybeSeconds {
  bool given = false;
  Seconds seconds;
  int arg = -1;  // the routine's time argument (the frame sets it)
};
Conversion<MaybeSeconds> convert_maybe_seconds(SEXP object);
inline Conversion<MaybeSeconds> convert(SEXP object, MaybeSeconds*) { return convert_maybe_seconds(object); }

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
