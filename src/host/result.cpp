#include "host/result.h"

#include <cstring>

#include "host/protect.h"
#include "inspect/fields.h"
#include "uuid/generate.h"

namespace morvi::host {

namespace {

// Inside a region: builders poll for interrupts as the batch loops do.
// The three columns that are not slices of the canonical text.
constexpr int kCanonicalColumn = 0;
constexpr int kVersionColumn = 1;
constexpr int kVariantColumn = 2;
constexpr int kColumns = static_cast<int>(kFieldColumnCount);

inline void poll_in_region(R_xlen_t i) {
  if (i % kPollInterval == kPollInterval - 1) R_CheckUserInterrupt();
}

SEXP utf8_string(const char* bytes, std::size_t length) {
  return Rf_mkCharLenCE(bytes, static_cast<int>(length), CE_UTF8);
}

void fill_raw(SEXP raw, const UuidBytes& value) {
  std::memcpy(RAW(raw), value.data(), value.size());
}

}  // namespace

SEXP build_uuid_result(const std::vector<UuidBytes>& values, bool as_raw) {
  SEXP result = R_NilValue;
  auto count = static_cast<R_xlen_t>(values.size());
  call_protected([&] {
    // Each element is stored in the protected container as soon as it is
    // made, so the protection stack holds one entry whatever the count.
    if (as_raw) {
      result = Rf_protect(Rf_allocVector(VECSXP, count));
      for (R_xlen_t i = 0; i < count; ++i) {
        poll_in_region(i);
        SEXP raw = Rf_allocVector(RAWSXP, 16);
        fill_raw(raw, values[static_cast<std::size_t>(i)]);
        SET_VECTOR_ELT(result, i, raw);
      }
    } else {
      result = Rf_protect(Rf_allocVector(STRSXP, count));
      char text[kCanonicalLength];
      for (R_xlen_t i = 0; i < count; ++i) {
        poll_in_region(i);
        format_canonical(values[static_cast<std::size_t>(i)], text);
        SET_STRING_ELT(result, i, utf8_string(text, kCanonicalLength));
      }
    }
    Rf_unprotect(1);
  });
  return result;
}

void store_uuid_chunk(SEXP result, std::size_t first, const UuidBytes* values,
                      std::size_t count, bool as_raw) {
  call_protected([&] {
    auto at = static_cast<R_xlen_t>(first);
    if (as_raw) {
      for (std::size_t k = 0; k < count; ++k) {
        SEXP raw = Rf_allocVector(RAWSXP, 16);
        fill_raw(raw, values[k]);
        SET_VECTOR_ELT(result, at + static_cast<R_xlen_t>(k), raw);
      }
    } else {
      char text[kCanonicalLength];
      for (std::size_t k = 0; k < count; ++k) {
        format_canonical(values[k], text);
        SET_STRING_ELT(result, at + static_cast<R_xlen_t>(k), utf8_string(text, kCanonicalLength));
      }
    }
  });
}

SEXP make_raw_vector(const UuidBytes& value) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(RAWSXP, 16);
    fill_raw(result, value);
  });
  return result;
}

SEXP build_canonical_scalar(const UuidBytes& value) {
  return build_uuid_result(std::vector<UuidBytes>{value}, false);
}

SEXP build_logical(const std::vector<std::uint8_t>& flags) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(LGLSXP, static_cast<R_xlen_t>(flags.size()));
    int* out = LOGICAL(result);
    for (std::size_t i = 0; i < flags.size(); ++i) out[i] = flags[i];
  });
  return result;
}

SEXP build_integer(const std::vector<std::int32_t>& values) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(values.size()));
    if (!values.empty()) std::memcpy(INTEGER(result), values.data(), values.size() * sizeof(int));
  });
  return result;
}

SEXP build_fields(const std::vector<UuidBytes>& values) {
  SEXP result = R_NilValue;
  auto count = static_cast<R_xlen_t>(values.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, kColumns));
    SEXP columns[kColumns];
    for (int c = 0; c < kColumns; ++c) {
      columns[c] = Rf_allocVector(c == kVersionColumn ? INTSXP : STRSXP, count);
      SET_VECTOR_ELT(result, c, columns[c]);
    }
    int* versions = INTEGER(columns[kVersionColumn]);
    char text[kCanonicalLength];
    for (R_xlen_t i = 0; i < count; ++i) {
      poll_in_region(i);
      const UuidBytes& value = values[static_cast<std::size_t>(i)];
      format_canonical(value, text);
      SET_STRING_ELT(columns[kCanonicalColumn], i, utf8_string(text, kCanonicalLength));
      versions[i] = version_of(value);
      const char* label = variant_label(value[8]);
      SET_STRING_ELT(columns[kVariantColumn], i, utf8_string(label, std::strlen(label)));
      for (const HexColumn& hex : kHexColumns) {
        SET_STRING_ELT(columns[hex.column], i, utf8_string(text + hex.offset, hex.length));
      }
    }
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, kColumns));
    for (R_xlen_t c = 0; c < kColumns; ++c) {
      const char* name = kFieldColumnNames[static_cast<std::size_t>(c)];
      SET_STRING_ELT(names, c, utf8_string(name, std::strlen(name)));
    }
    Rf_setAttrib(result, R_NamesSymbol, names);
    Rf_unprotect(2);
  });
  return result;
}

SEXP build_string_scalar(std::string_view text) {
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(result, 0, utf8_string(text.data(), text.size()));
    Rf_unprotect(1);
  });
  return result;
}

}  // namespace morvi::host
