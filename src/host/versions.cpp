#include "host/versions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/held_vector.h"
#include "host/protect.h"
#include "inspect/timestamp.h"
#include "uuid/abort.h"
#include "uuid/generate.h"
#include "uuid/name_based.h"
#include "uuid/process.h"
#include "uuid/time_based.h"
#include "uuid/time_control.h"

namespace morvi::host {

namespace {

inline void poll_in_region(R_xlen_t i) {
  if (i % kPollInterval == kPollInterval - 1) R_CheckUserInterrupt();
}

// Checks every time before any UUID is made and returns the count that
// key_of gives it (its millisecond, tick or step), or throws the Failure
// naming the first that has none: kFailureTimeMissing for NA, else
// `range_kind`; `arg` is the index of the routine's time argument.
template <class KeyOf>
std::vector<std::uint64_t> time_keys(const Seconds& time, int arg, const char* range_kind, KeyOf key_of) {
  std::vector<std::uint64_t> keys(time.values.size());
  for (std::size_t i = 0; i < time.values.size(); ++i) {
    const double t = time.values[i];
    const std::optional<std::uint64_t> key = key_of(t);
    if (!key) {
      throw Failure{std::isnan(t) ? kFailureTimeMissing : range_kind, arg,
                    static_cast<std::int64_t>(i + 1), {}};
    }
    keys[i] = *key;
  }
  return keys;
}

// Turns every time into its millisecond, in place (a double holds it
// exactly: it is below 2^48), as time_keys checks them.
void to_millis(Seconds& time, int arg) {
  const std::vector<std::uint64_t> millis = time_keys(time, arg, kFailureTimeRange, v7_millis_of_seconds);
  for (std::size_t i = 0; i < millis.size(); ++i) time.values[i] = static_cast<double>(millis[i]);
}

// Stores canonical texts or raw vectors at given positions of a held result,
// a chunk at a time: native memory stays a constant, and the host is polled
// for an interrupt as often as the UUID input polls.
class UuidSink {
 public:
  UuidSink(HeldVector& result, bool as_raw)
      : result_(result), as_raw_(as_raw), pending_(new Pending[UuidInput::kChunk]) {}

  void put(std::size_t at, const UuidBytes& value) {
    pending_[count_++] = Pending{at, value};
    if (count_ == UuidInput::kChunk) flush();
  }

  void flush() {
    if (count_ == 0) return;
    call_protected([&] {
      SEXP out = result_.get();
      char text[kCanonicalLength];
      for (std::size_t k = 0; k < count_; ++k) {
        const auto at = static_cast<R_xlen_t>(pending_[k].at);
        if (as_raw_) {
          SEXP raw = Rf_allocVector(RAWSXP, 16);
          SET_VECTOR_ELT(out, at, raw);
          std::memcpy(RAW(raw), pending_[k].value.data(), 16);
        } else {
          format_canonical(pending_[k].value, text);
          SET_STRING_ELT(out, at, Rf_mkCharLenCE(text, kCanonicalLength, CE_UTF8));
        }
      }
    });
    stored_ += count_;
    count_ = 0;
    if (stored_ >= UuidInput::kPollEvery) {
      stored_ = 0;
      poll_interrupt();
    }
  }

 private:
  struct Pending {
    std::size_t at;
    UuidBytes value;
  };
  HeldVector& result_;
  bool as_raw_;
  std::unique_ptr<Pending[]> pending_;
  std::size_t count_ = 0;
  std::size_t stored_ = 0;  // since the last interrupt check
};

std::string canonical_text(const UuidBytes& value) {
  std::string text(kCanonicalLength, '0');
  format_canonical(value, &text[0]);
  return text;
}

// The UUIDs map(i, value) for the values of `x`, as canonical texts or raw
// vectors, with the names of `x`: NA (or NULL) where an element is missing;
// an element that is no UUID is refused. The walk goes chunk by chunk, so
// native memory is a constant; `map` runs outside R and may throw.
template <class Map>
SEXP map_uuids(const UuidInput& x, bool as_raw, Map&& map) {
  HeldVector result(as_raw ? VECSXP : STRSXP, x.size());
  std::unique_ptr<UuidBytes[]> mapped(new UuidBytes[UuidInput::kChunk]);
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (items[k].state == UuidState::kValue) {
        mapped[k] = map(first + k, items[k].value);
      } else if (items[k].state == UuidState::kInvalid) {
        throw x.refusal(first + k, items[k]);
      }
    }
    call_protected([&] {
      SEXP out = result.get();
      char text[kCanonicalLength];
      for (std::size_t k = 0; k < count; ++k) {
        const auto at = static_cast<R_xlen_t>(first + k);
        if (items[k].state != UuidState::kValue) {
          if (!as_raw) SET_STRING_ELT(out, at, NA_STRING);  // a list's NULL stays
        } else if (as_raw) {
          SEXP raw = Rf_allocVector(RAWSXP, 16);
          SET_VECTOR_ELT(out, at, raw);
          std::memcpy(RAW(raw), mapped[k].data(), 16);
        } else {
          format_canonical(mapped[k], text);
          SET_STRING_ELT(out, at, Rf_mkCharLenCE(text, kCanonicalLength, CE_UTF8));
        }
      }
    });
  });
  return result.finish(x);
}

// Converts every element of version `from`, of the RFC 9562 variant (whose
// layout the conversion knows), with `convert`; any other is the Failure
// `kind` with its canonical text.
SEXP convert_gregorian(const UuidInput& x, int from, const char* kind,
                       UuidBytes (*convert)(const UuidBytes&) noexcept) {
  return map_uuids(x, false, [&](std::size_t i, const UuidBytes& v) {
    if ((v[6] >> 4) != from || (v[8] & 0xc0) != 0x80) {
      throw Failure{kind, x.arg(), static_cast<std::int64_t>(i + 1), canonical_text(v)};
    }
    return convert(v);
  });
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

namespace {

// The bytes of names[first, first + count), copied out of R a chunk at a
// time so that no pointer into R memory outlives the region that read it.
class NameChunk {
 public:
  void read(const Names& names, std::size_t first, std::size_t count) {
    offsets_.assign(1, 0);
    bytes_.clear();
    std::size_t missing = 0;
    call_protected([&] {
      for (std::size_t k = 0; k < count; ++k) {
        SEXP name = STRING_ELT(names.object, static_cast<R_xlen_t>(first + k));
        if (name == NA_STRING) {
          missing = first + k + 1;
          return;
        }
        bytes_.insert(bytes_.end(), R_CHAR(name), R_CHAR(name) + LENGTH(name));
        offsets_.push_back(bytes_.size());
      }
    });
    // The R functions set NA aside; a direct call is told which one.
    if (missing != 0) throw Failure{kFailureUuidMissing, names.arg, static_cast<std::int64_t>(missing), {}};
  }

  std::string_view operator[](std::size_t k) const noexcept {
    return {bytes_.data() + offsets_[k], offsets_[k + 1] - offsets_[k]};
  }

 private:
  std::vector<char> bytes_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

Conversion<Names> convert_names(SEXP object) {
  Names names;
  bool text = false;
  call_protected([&] {
    text = TYPEOF(object) == STRSXP;
    if (text) names.count = static_cast<std::size_t>(Rf_xlength(object));
  });
  if (!text) throw Failure{kFailureText};
  names.object = object;
  return names;
}

SEXP name_based(const UuidInput& namespaces, const Names& names, bool as_raw,
                NameDerivation derive) {
  const std::size_t n_namespaces = namespaces.size();
  const std::size_t n_names = names.count;
  if (n_namespaces != n_names && n_namespaces != 1 && n_names != 1) {
    MORVI_ABORT("`namespace` and `name` must have the same length, or one of them length 1: " +
                std::to_string(n_namespaces) + " and " + std::to_string(n_names));
  }
  const std::size_t count = n_namespaces == 0 || n_names == 0 ? 0 : std::max(n_namespaces, n_names);
  HeldVector result(as_raw ? VECSXP : STRSXP, count);
  UuidSink sink(result, as_raw);
  NameChunk chunk;
  if (n_names == 1 && count > 0) chunk.read(names, 0, 1);
  // Derives the UUIDs first .. first + span - 1 with namespace_of(k) for the
  // k-th of them.
  const auto derive_span = [&](std::size_t first, std::size_t span, const auto& namespace_of) {
    if (n_names != 1) chunk.read(names, first, span);
    for (std::size_t k = 0; k < span; ++k) {
      const std::string_view name = chunk[n_names == 1 ? 0 : k];
      sink.put(first + k, derive(namespace_of(k), name.data(), name.size()));
    }
  };
  const auto value_of = [&](std::size_t i, const UuidItem& item) {
    if (item.state != UuidState::kValue) throw namespaces.refusal(i, item);
    return item.value;
  };
  if (n_namespaces == 1 && count > 0) {
    UuidBytes namespace_value{};
    namespaces.for_each([&](std::size_t i, const UuidItem& item) { namespace_value = value_of(i, item); });
    for (std::size_t first = 0; first < count; first += UuidInput::kChunk) {
      derive_span(first, std::min(UuidInput::kChunk, count - first),
                  [&](std::size_t) { return namespace_value; });
    }
  } else if (count > 0) {
    namespaces.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t span) {
      for (std::size_t k = 0; k < span; ++k) value_of(first + k, items[k]);
      derive_span(first, span, [&](std::size_t k) { return items[k].value; });
    });
  }
  sink.flush();
  return result.hand_over();
}

namespace {

// `n` UUIDs at the counts of `time` (length 1 or `n`, else
// kFailureTimeLength), all checked first by time_keys: generate(n, key,
// emit) makes them, key(i) giving the count of UUID i.
template <class KeyOf, class Generate>
SEXP at_times(Count n, Flag as_raw, const Seconds& time, const char* range_kind, KeyOf key_of,
              Generate generate) {
  const auto count = static_cast<std::size_t>(n.value);
  const std::size_t given = time.values.size();
  if (given != 1 && given != count) {
    throw Failure{kFailureTimeLength, 2, 0, std::to_string(count)};
  }
  const std::vector<std::uint64_t> keys = time_keys(time, 2, range_kind, key_of);
  HeldVector result(as_raw.value ? VECSXP : STRSXP, count);
  UuidSink sink(result, as_raw.value);
  generate(
      count, [&](std::size_t i) { return keys[given == 1 ? 0 : i]; },
      [&](std::size_t i, const UuidBytes& value) { sink.put(i, value); });
  sink.flush();
  return result.hand_over();
}

}  // namespace

SEXP v7_at_times(Count n, Flag as_raw, Seconds time) {
  return at_times(n, as_raw, time, kFailureTimeRange, v7_millis_of_seconds, process_v7_at);
}

SEXP v7_fraction_at_times(Count n, Flag as_raw, Seconds time) {
  return at_times(n, as_raw, time, kFailureTimeRange, v7_steps_of_seconds, process_v7_fraction_at);
}

SEXP gregorian_at_times(int version, Count n, Flag as_raw, Seconds time) {
  return at_times(n, as_raw, time, kFailureTimeRangeGregorian, gregorian_ticks_of_seconds,
                  [&](std::size_t count, const auto& ticks, const auto& emit) {
                    process_gregorian_at(version, count, ticks, emit);
                  });
}

SEXP v7_bounds(Seconds time) {
  to_millis(time, 0);
  SEXP result = R_NilValue;
  const auto count = static_cast<R_xlen_t>(time.values.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, 2));
    SEXP lower = Rf_allocVector(STRSXP, count);
    SET_VECTOR_ELT(result, 0, lower);
    SEXP upper = Rf_allocVector(STRSXP, count);
    SET_VECTOR_ELT(result, 1, upper);
    char text[kCanonicalLength];
    for (R_xlen_t i = 0; i < count; ++i) {
      poll_in_region(i);
      const auto ms = static_cast<std::uint64_t>(time.values[static_cast<std::size_t>(i)]);
      format_canonical(v7_lower_bound(ms), text);
      SET_STRING_ELT(lower, i, Rf_mkCharLenCE(text, kCanonicalLength, CE_UTF8));
      format_canonical(v7_upper_bound(ms), text);
      SET_STRING_ELT(upper, i, Rf_mkCharLenCE(text, kCanonicalLength, CE_UTF8));
    }
    Rf_unprotect(1);
  });
  return result;
}

SEXP custom_v8(const UuidInput& x, bool as_raw) {
  return map_uuids(x, as_raw, [](std::size_t, const UuidBytes& v) { return with_version(v, 8); });
}

SEXP convert_v1_to_v6(const UuidInput& x) { return convert_gregorian(x, 1, kFailureNotV1, v1_to_v6); }
SEXP convert_v6_to_v1(const UuidInput& x) { return convert_gregorian(x, 6, kFailureNotV6, v6_to_v1); }

SEXP timestamps(const UuidInput& x, bool fraction) {
  HeldVector result(REALSXP, x.size());
  double* out = nullptr;
  call_protected([&] { out = REAL(result.get()); });
  // Text that is no UUID has no time, as in uuid_version(); bytes that are
  // not 16 long are refused, as there.
  const bool bytes = x.is_bytes();
  x.for_each([&](std::size_t i, const UuidItem& item) {
    std::optional<double> seconds;
    if (item.state == UuidState::kValue) {
      seconds = fraction ? timestamp_seconds_with_fraction(item.value) : timestamp_seconds(item.value);
    } else if (item.state == UuidState::kInvalid && bytes) {
      throw x.refusal(i, item);
    }
    out[i] = seconds ? *seconds : NA_REAL;
  });
  return result.finish(x);
}

}  // namespace morvi::host
