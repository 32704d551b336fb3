/*
 * Makes version 1 and 6 UUIDs, taking one of three paths according to which fields the caller
 * gave. A given node or clock sequence leads to the per-element path, which also accepts times;
 * times alone and no fields at all each have their own generator. The count is settled first,
 * since the length checks and the output both depend on it.
 */
#include "host/gregorian_fields.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "host/character_input.h"
#include "host/failures.h"
#include "host/protect.h"
#include "host/result.h"
#include "host/walk.h"
#include "uuid/process.h"
#include "uuid/time_control.h"

namespace morvi::host {

SEXP gregorian_fixed(int version, std::size_t count, OutForm form, const MaybeSeconds& time,
                     const NodeArg& node, const ClockSeqArg& clock_seq) {
  const auto fits = [count](std::size_t given) { return given == 1 || given == count; };
  std::vector<std::uint64_t> ticks;
  if (time.given) {
    if (!fits(time.seconds.values.size())) fail_time_length_mismatch(time.arg, count);
    // Ticks are computed for the times as given, so a single time is converted once and then
    // reused.
    ticks = gregorian_ticks_of_times(time.seconds, time.arg);
  }
  if (node.given && !fits(node.nodes.size())) fail_argument_length_mismatch(node.arg, count);
  if (clock_seq.given && !fits(clock_seq.values.size())) {
    fail_argument_length_mismatch(clock_seq.arg, count);
  }
  // Returns a reference, not a copy: the callback below stores the address of the picked node,
  // which must outlive this call.
  const auto pick = [](const auto& values, std::size_t i) -> const auto& {
    return values[values.size() == 1 ? 0 : i];
  };
  UuidWriter sink(form, count);
  InterruptPoll poll;
  process_gregorian_fixed(
      version, count, time.given,
      [&](std::size_t i) {
        poll.done(1);
        GregorianFixed fixed;
        if (time.given) fixed.ticks = pick(ticks, i);
        if (node.given) fixed.node = &pick(node.nodes, i);
        if (clock_seq.given) fixed.seq = pick(clock_seq.values, i);
        return fixed;
      },
      [&](std::size_t i, const UuidBytes& value) { sink.put(i, value); });
  return sink.finish();
}

SEXP gregorian_uuids(int version, Count n, AsRaw as_raw, FormArg as, const MaybeSeconds& time,
                     const NodeArg& node, const ClockSeqArg& clock_seq, bool n_missing) {
  const OutForm form = result_form(as_raw, as);
  std::size_t count = static_cast<std::size_t>(n.value);
  if (n_missing) {
    // The first of the lengths that is not 1, else 1.
    count = 1;
    // A field that was not given counts as length 1. Lengths 1, 3, 5 give a count of 3, and
    // gregorian_fixed then rejects the 5; a zero-length field gives 0.
    const std::size_t sizes[] = {time.given ? time.seconds.values.size() : 1,
                                 node.given ? node.nodes.size() : 1,
                                 clock_seq.given ? clock_seq.values.size() : 1};
    for (std::size_t size : sizes) {
      if (size != 1) {
        count = size;
        break;
      }
    }
    if (count > 2147483647u) fail_too_long_vector(time.arg, count);
  }
  // Must precede the test for times alone, which would otherwise drop a node or clock sequence
  // given with them.
  if (node.given || clock_seq.given) return gregorian_fixed(version, count, form, time, node, clock_seq);
  if (time.given) return gregorian_at_times_in(version, count, form, time.seconds, time.arg);
  return build_generated_each(static_cast<std::int32_t>(count), form,
                              version == 1 ? process_v1_in_field_each : process_v6_in_field_each);
}

}  // namespace morvi::host
