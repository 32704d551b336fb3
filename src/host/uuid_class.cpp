#include "host/uuid_class.h"

#include <cmath>
#include <cstring>

#include "host/protect.h"
#include "inspect/parse.h"
#include "uuid/abort.h"
#include "uuid/generate.h"
#include "uuid/packed.h"

namespace morvi::host {

namespace {

constexpr const char* kFieldNames[3] = {"hi", "mid", "lo"};

inline void poll_in_region(R_xlen_t i) {
  if (i % kPollInterval == kPollInterval - 1) R_CheckUserInterrupt();
}

}  // namespace

Conversion<UuidColumn> convert_uuid_column(SEXP object) {
  UuidColumn column;
  R_xlen_t bad = -1;  // 0-based element with a field out of range
  bool malformed = false;
  call_protected([&] {
    if (TYPEOF(object) != VECSXP || Rf_xlength(object) != 3) {
      malformed = true;
      return;
    }
    const double* fields[3];
    const R_xlen_t count = Rf_xlength(VECTOR_ELT(object, 0));
    for (int f = 0; f < 3; ++f) {
      SEXP field = VECTOR_ELT(object, f);
      if (TYPEOF(field) != REALSXP || Rf_xlength(field) != count) {
        malformed = true;
        return;
      }
      fields[f] = REAL_RO(field);
    }
    column.values.resize(static_cast<std::size_t>(count));
    column.missing.assign(static_cast<std::size_t>(count), 0);
    for (R_xlen_t i = 0; i < count; ++i) {
      const double hi = fields[0][i], mid = fields[1][i], lo = fields[2][i];
      if (auto value = unpack_uuid_doubles(hi, mid, lo)) {
        column.values[static_cast<std::size_t>(i)] = *value;
      } else if (std::isnan(hi) && std::isnan(mid) && std::isnan(lo)) {
        column.missing[static_cast<std::size_t>(i)] = 1;
      } else {
        bad = i;
        return;
      }
    }
  });
  if (malformed) throw Failure{"uuid_record"};
  if (bad >= 0) throw Failure{"uuid_record", -1, static_cast<std::int64_t>(bad) + 1};
  return column;
}

Conversion<ByteColumn> convert_byte_column(SEXP object) {
  ByteColumn column;
  bool unexpected = false;
  call_protected([&] {
    const int type = TYPEOF(object);
    if (type == RAWSXP) {
      const R_xlen_t length = Rf_xlength(object);
      if (length % 16 != 0) {
        unexpected = true;
        return;
      }
      const std::size_t count = static_cast<std::size_t>(length / 16);
      column.values.resize(count);
      column.status.assign(count, ByteElement::kValue);
      if (count > 0) std::memcpy(column.values.data(), RAW_RO(object), count * 16);
    } else if (type == VECSXP) {
      const R_xlen_t count = Rf_xlength(object);
      column.values.assign(static_cast<std::size_t>(count), UuidBytes{});
      column.status.resize(static_cast<std::size_t>(count));
      for (R_xlen_t i = 0; i < count; ++i) {
        poll_in_region(i);
        SEXP element = VECTOR_ELT(object, i);
        const auto at = static_cast<std::size_t>(i);
        if (element == R_NilValue) {
          column.status[at] = ByteElement::kMissing;
        } else if (TYPEOF(element) == RAWSXP && Rf_xlength(element) == 16) {
          std::memcpy(column.values[at].data(), RAW_RO(element), 16);
          column.status[at] = ByteElement::kValue;
        } else {
          column.status[at] = ByteElement::kBad;
        }
      }
    } else {
      unexpected = true;
    }
  });
  if (unexpected) throw Failure{"uuid_bytes"};
  return column;
}

SEXP build_uuid_fields(const std::vector<UuidBytes>& values, const std::vector<std::uint8_t>* missing) {
  SEXP result = R_NilValue;
  const auto count = static_cast<R_xlen_t>(values.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, 3));
    double* fields[3];
    for (int f = 0; f < 3; ++f) {
      SEXP field = Rf_allocVector(REALSXP, count);
      SET_VECTOR_ELT(result, f, field);
      fields[f] = REAL(field);
    }
    for (R_xlen_t i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      if (missing != nullptr && (*missing)[at]) {
        fields[0][i] = fields[1][i] = fields[2][i] = NA_REAL;
      } else {
        const auto packed = pack_uuid_doubles(values[at]);
        fields[0][i] = packed[0];
        fields[1][i] = packed[1];
        fields[2][i] = packed[2];
      }
    }
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, 3));
    for (int f = 0; f < 3; ++f) SET_STRING_ELT(names, f, Rf_mkCharCE(kFieldNames[f], CE_UTF8));
    Rf_setAttrib(result, R_NamesSymbol, names);
    Rf_unprotect(2);
  });
  return result;
}

SEXP build_uuid_texts(const UuidColumn& column) {
  SEXP result = R_NilValue;
  const auto count = static_cast<R_xlen_t>(column.values.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(STRSXP, count));
    char text[kCanonicalLength];
    for (R_xlen_t i = 0; i < count; ++i) {
      poll_in_region(i);
      const auto at = static_cast<std::size_t>(i);
      if (column.missing[at]) {
        SET_STRING_ELT(result, i, NA_STRING);
        continue;
      }
      format_canonical(column.values[at], text);
      SET_STRING_ELT(result, i, Rf_mkCharLenCE(text, static_cast<int>(kCanonicalLength), CE_UTF8));
    }
    Rf_unprotect(1);
  });
  return result;
}

SEXP build_uuid_raws(const UuidColumn& column) {
  SEXP result = R_NilValue;
  const auto count = static_cast<R_xlen_t>(column.values.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, count));
    for (R_xlen_t i = 0; i < count; ++i) {
      poll_in_region(i);
      const auto at = static_cast<std::size_t>(i);
      if (column.missing[at]) continue;
      SEXP raw = Rf_allocVector(RAWSXP, 16);
      std::memcpy(RAW(raw), column.values[at].data(), 16);
      SET_VECTOR_ELT(result, i, raw);
    }
    Rf_unprotect(1);
  });
  return result;
}

// Lenient: text that is no UUID gives a missing element, which the R
// function reports with the text it was given.
SEXP uuid_fields_from_text(StringList x) {
  std::vector<UuidBytes> values(x.size());
  std::vector<std::uint8_t> missing(x.size(), 0);
  bool any_missing = false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (i % kPollInterval == kPollInterval - 1) poll_interrupt();
    if (auto value = parse_uuid_text(x[i].data(), x[i].size())) {
      values[i] = *value;
    } else {
      missing[i] = 1;
      any_missing = true;
    }
  }
  x = StringList();
  return build_uuid_fields(values, any_missing ? &missing : nullptr);
}

SEXP uuid_fields_from_bytes(ByteColumn x) {
  std::vector<std::uint8_t> missing(x.status.size());
  bool any_missing = false;
  for (std::size_t i = 0; i < x.status.size(); ++i) {
    missing[i] = x.status[i] != ByteElement::kValue;
    any_missing = any_missing || missing[i];
  }
  return build_uuid_fields(x.values, any_missing ? &missing : nullptr);
}

SEXP uuid_fields_format(UuidColumn x) { return build_uuid_texts(x); }
SEXP uuid_fields_raw(UuidColumn x) { return build_uuid_raws(x); }

}  // namespace morvi::host
