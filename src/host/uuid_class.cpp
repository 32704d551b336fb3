/*
 * Builds the list of three double vectors that stands behind the `morvi_uuid` class, either from
 * native values already in memory or straight from an R argument. Both routes pack each UUID with
 * pack_uuid_doubles, write NA to all three fields for a missing one, and return an unclassed list
 * named hi, mid and lo. The fields share one length, which the record check in host/uuid_input.cpp
 * demands when such a list comes back as an argument.
 */
#include "host/uuid_class.h"

#include "host/held_vector.h"
#include "host/protect.h"
#include "uuid/packed.h"

namespace morvi::host {

namespace {
// In the order of the packed doubles. A record is read back by position, so this order and the
// packing must change together.
constexpr const char* kFieldNames[3] = {"hi", "mid", "lo"};
}  // namespace

// `missing`, when given, runs parallel to `values` and must be at least as long; a nonzero entry
// makes the element NA whatever its value holds. The result comes back unprotected.
SEXP build_uuid_fields(const std::vector<UuidBytes>& values, const std::vector<std::uint8_t>* missing) {
  SEXP result = R_NilValue;
  const auto count = static_cast<R_xlen_t>(values.size());
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, 3));
    double* fields[3];
    for (int f = 0; f < 3; ++f) {
      SEXP field = Rf_allocVector(REALSXP, count);
      // The new field is unprotected until it is stored here in the protected list, so no
      // allocation may come between the two lines.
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

// The fields are allocated at their final length and filled chunk by chunk as
// the input is read, so the call holds no native copy of the values.
SEXP uuid_fields_of(const UuidInput& x) {
  HeldVector fields[3] = {{REALSXP, x.size()}, {REALSXP, x.size()}, {REALSXP, x.size()}};
  double* out[3] = {};
  call_protected([&] {
    for (int f = 0; f < 3; ++f) out[f] = REAL(fields[f].get());
  });
  const double na = NA_REAL;
  x.for_each_chunk([&](std::size_t first, const UuidItem* items, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t i = first + k;
      switch (items[k].state) {
        case UuidState::kValue: {
          const auto packed = pack_uuid_doubles(items[k].value);
          out[0][i] = packed[0];
          out[1][i] = packed[1];
          out[2][i] = packed[2];
          break;
        }
        case UuidState::kMissing:
          out[0][i] = out[1][i] = out[2][i] = na;
          break;
        case UuidState::kInvalid:
          // refuse does not return, so this case needs no break.
          x.refuse(i, items[k]);
      }
    }
  });
  SEXP result = R_NilValue;
  call_protected([&] {
    result = Rf_protect(Rf_allocVector(VECSXP, 3));
    SEXP names = Rf_allocVector(STRSXP, 3);
    // Attached while still blank: the protected list then keeps the names alive while Rf_mkCharCE
    // allocates.
    Rf_setAttrib(result, R_NamesSymbol, names);
    for (int f = 0; f < 3; ++f) {
      SET_VECTOR_ELT(result, f, fields[f].get());
      SET_STRING_ELT(names, f, Rf_mkCharCE(kFieldNames[f], CE_UTF8));
    }
    Rf_unprotect(1);
  });
  // The list holds the fields now; nothing allocates before the routine returns.
  for (HeldVector& field : fields) field.hand_over();
  return result;
}

}  // namespace morvi::host
