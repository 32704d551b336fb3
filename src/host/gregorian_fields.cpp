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

namespace {

// A fault found inside a region, raised once the region is left.
struct NodeFault {
  std::int64_t element = 0;  // 1-based; 0 for none
  const char* what = "";
};

}  // namespace

Conversion<NodeArg> convert_node(SEXP object) {
  NodeArg node;
  bool accepted = true;
  NodeFault fault;
  call_protected([&] {
    if (object == R_NilValue) {
      accepted = true;
      return;
    }
    node.given = true;
    const auto bad = [&](std::size_t i, const char* what) {
      fault = NodeFault{static_cast<std::int64_t>(i + 1), what};
      return false;
    };
    const auto add_bytes = [&](SEXP bytes) {
      NodeId id{};
      std::memcpy(id.data(), RAW(bytes), id.size());
      node.nodes.push_back(id);
    };
    const int type = TYPEOF(object);
    if (type == RAWSXP && !Rf_isObject(object)) {
      if (Rf_xlength(object) != 6) {
        bad(0, "bytes");
        return;
      }
      add_bytes(object);
    } else if (type == VECSXP && !Rf_isObject(object)) {
      const R_xlen_t n = Rf_xlength(object);
      node.nodes.reserve(static_cast<std::size_t>(n));
      for (R_xlen_t i = 0; i < n; ++i) {
        SEXP element = VECTOR_ELT(object, i);
        if (TYPEOF(element) != RAWSXP || Rf_xlength(element) != 6) {
          bad(static_cast<std::size_t>(i), "element");
          return;
        }
        add_bytes(element);
      }
    } else if (std::optional<CharacterInput> text = CharacterInput::open(object, false, false);
               text && (type == STRSXP ? !Rf_isObject(object) : text->is_factor())) {
      node.nodes.reserve(text->size());
      text->walk(0, text->size(), [&](std::size_t i, SEXP string) {
        if (string == NA_STRING) return bad(i, "NA");
        const std::optional<NodeId> id =
            parse_node_text(R_CHAR(string), static_cast<std::size_t>(LENGTH(string)));
        if (!id) return bad(i, "text");
        node.nodes.push_back(*id);
        return true;
      });
    } else {
      accepted = false;
    }
  });
  if (!accepted) fail_not_a_node();
  if (fault.element != 0) fail_node_invalid(-1, fault.element, fault.what);
  return node;
}

Conversion<ClockSeqArg> convert_clock_seq(SEXP object) {
  ClockSeqArg seq;
  bool accepted = true;
  std::int64_t bad = 0;
  call_protected([&] {
    if (object == R_NilValue) return;
    const int type = TYPEOF(object);
    if (Rf_isObject(object) || (type != INTSXP && type != REALSXP)) {
      accepted = false;
      return;
    }
    seq.given = true;
    const R_xlen_t n = Rf_xlength(object);
    seq.values.reserve(static_cast<std::size_t>(n));
    for (R_xlen_t i = 0; i < n; ++i) {
      double value = 0;
      if (type == INTSXP) {
        const int v = INTEGER_ELT(object, i);
        value = v == NA_INTEGER ? std::numeric_limits<double>::quiet_NaN() : static_cast<double>(v);
      } else {
        value = REAL_ELT(object, i);
      }
      // NaN fails every comparison, so NA is refused here too.
      if (!(value >= 0 && value <= kClockSequenceMax && value == std::trunc(value))) {
        bad = static_cast<std::int64_t>(i) + 1;
        return;
      }
      seq.values.push_back(static_cast<std::uint16_t>(value));
    }
  });
  if (!accepted) fail_not_a_clock_seq();
  if (bad != 0) fail_clock_seq_invalid(-1, bad);
  return seq;
}

Conversion<MaybeSeconds> convert_maybe_seconds(SEXP object) {
  MaybeSeconds time;
  time.given = object != R_NilValue;
  if (time.given) time.seconds = std::get<Seconds>(convert_seconds(object));
  return time;
}

SEXP gregorian_fixed(int version, std::size_t count, OutForm form, const MaybeSeconds& time,
                     const NodeArg& node, const ClockSeqArg& clock_seq) {
  const auto fits = [count](std::size_t given) { return given == 1 || given == count; };
  std::vector<std::uint64_t> ticks;
  if (time.given) {
    if (!fits(time.seconds.values.size())) fail_time_length_mismatch(time.arg, count);
    ticks = gregorian_ticks_of_times(time.seconds, time.arg);
  }
  if (node.given && !fits(node.nodes.size())) fail_argument_length_mismatch(node.arg, count);
  if (clock_seq.given && !fits(clock_seq.values.size())) {
    fail_argument_length_mismatch(clock_seq.arg, count);
  }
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
  if (node.given || clock_seq.given) return gregorian_fixed(version, count, form, time, node, clock_seq);
  if (time.given) return gregorian_at_times_in(version, count, form, time.seconds, time.arg);
  return build_generated_each(static_cast<std::int32_t>(count), form,
                              version == 1 ? process_v1_in_field_each : process_v6_in_field_each);
}

}  // namespace morvi::host
