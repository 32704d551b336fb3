#include "host/uuid_class.h"

#include "host/protect.h"
#include "uuid/packed.h"

namespace morvi::host {

namespace {
constexpr const char* kFieldNames[3] = {"hi", "mid", "lo"};
}  // namespace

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
        continue;
      }
      const auto packed = pack_uuid_doubles(values[at]);
      fields[0][i] = packed[0];
      fields[1][i] = packed[1];
      fields[2][i] = packed[2];
    }
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, 3));
    for (int f = 0; f < 3; ++f) SET_STRING_ELT(names, f, Rf_mkCharCE(kFieldNames[f], CE_UTF8));
    Rf_setAttrib(result, R_NamesSymbol, names);
    Rf_unprotect(2);
  });
  return result;
}

SEXP uuid_fields_of(const UuidInput& x) {
  std::vector<UuidBytes> values(x.size());
  std::vector<std::uint8_t> missing;
  x.for_each([&](std::size_t i, const UuidItem& item) {
    switch (item.state) {
      case UuidState::kValue:
        values[i] = item.value;
        break;
      case UuidState::kMissing:
        if (missing.empty()) missing.assign(x.size(), 0);
        missing[i] = 1;
        break;
      case UuidState::kInvalid:
        throw x.refusal(i, item);
    }
  });
  return build_uuid_fields(values, missing.empty() ? nullptr : &missing);
}

}  // namespace morvi::host
