#include "host/versions.h"

#include <cmath>
#include <cstring>
#include <string>

#include "host/protect.h"
#include "host/result.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/name_based.h"
#include "uuid/process.h"
#include "uuid/time_based.h"

namespace morvi::host {

namespace {

inline void poll_in_region(R_xlen_t i) {
  if (i % kPollInterval == kPollInterval - 1) R_CheckUserInterrupt();
}

// The millisecond of every time, or the Failure naming the first time that
// has none; `arg` is the index of the routine's time argument.
std::vector<std::uint64_t> millis_of(const Seconds& time, int arg) {
  std::vector<std::uint64_t> millis(time.values.size());
  for (std::size_t i = 0; i < millis.size(); ++i) {
    const double t = time.values[i];
    const std::optional<std::uint64_t> ms = v7_millis_of_seconds(t);
    if (!ms) {
      throw Failure{std::isnan(t) ? kFailureTimeMissing : kFailureTimeRange, arg,
                    static_cast<std::int64_t>(i + 1), {}};
    }
    millis[i] = *ms;
  }
  return millis;
}

}  // namespace

Conversion<Seconds> convert_seconds(SEXP object) {
  Seconds seconds;
  bool accepted = false;
  call_protected([&] {
    const int type = TYPEOF(object);
    if (type != REALSXP && type != INTSXP) return;
    if (Rf_isObject(object) && !Rf_inherits(object, "POSIXct")) return;
    accepted = true;
    const R_xlen_t n = Rf_xlength(object);
    seconds.values.resize(static_cast<std::size_t>(n));
    if (type == REALSXP) {
      if (n > 0) std::memcpy(seconds.values.data(), REAL(object), static_cast<std::size_t>(n) * sizeof(double));
    } else {
      const int* in = INTEGER(object);
      for (R_xlen_t i = 0; i < n; ++i) {
        seconds.values[static_cast<std::size_t>(i)] = in[i] == NA_INTEGER ? NAN : in[i];
      }
    }
  });
  if (!accepted) throw Failure{kFailureTimeType};
  return seconds;
}

SEXP name_based_v3(StringList namespaces, StringList names, Flag as_raw) {
  if (namespaces.size() != names.size()) {
    MORVI_ABORT("`namespace` and `name` must be the same length: " +
                std::to_string(namespaces.size()) + " and " + std::to_string(names.size()));
  }
  std::vector<UuidBytes> values;
  values.reserve(names.size());
  UuidBytes namespace_value{};
  std::string_view namespace_text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % kPollInterval == kPollInterval - 1) poll_interrupt();
    if (i == 0 || namespaces[i] != namespace_text) {
      namespace_text = namespaces[i];
      namespace_value = parse_uuid_arg("namespace", namespace_text);
    }
    values.push_back(derive_v3(namespace_value, names[i].data(), names[i].size()));
  }
  return build_uuid_result(values, as_raw.value);
}

SEXP v7_at_times(Count n, Flag as_raw, Seconds time) {
  const auto count = static_cast<std::size_t>(n.value);
  if (time.values.size() != 1 && time.values.size() != count) {
    throw Failure{kFailureTimeLength, 2, 0, std::to_string(count)};
  }
  std::vector<std::uint64_t> millis = millis_of(time, 2);
  if (millis.size() == 1 && count != 1) millis.assign(count, millis.empty() ? 0 : millis[0]);
  return build_uuid_result(process_v7_at(millis, poll_interrupt), as_raw.value);
}

SEXP v7_bounds(Seconds time) {
  const std::vector<std::uint64_t> millis = millis_of(time, 0);
  SEXP result = R_NilValue;
  const auto count = static_cast<R_xlen_t>(millis.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, 2));
    SEXP lower = Rf_allocVector(STRSXP, count);
    SET_VECTOR_ELT(result, 0, lower);
    SEXP upper = Rf_allocVector(STRSXP, count);
    SET_VECTOR_ELT(result, 1, upper);
    char text[kCanonicalLength];
    for (R_xlen_t i = 0; i < count; ++i) {
      poll_in_region(i);
      const std::uint64_t ms = millis[static_cast<std::size_t>(i)];
      format_canonical(v7_lower_bound(ms), text);
      SET_STRING_ELT(lower, i, Rf_mkCharLenCE(text, kCanonicalLength, CE_UTF8));
      format_canonical(v7_upper_bound(ms), text);
      SET_STRING_ELT(upper, i, Rf_mkCharLenCE(text, kCanonicalLength, CE_UTF8));
    }
    Rf_unprotect(1);
  });
  return result;
}

}  // namespace morvi::host
