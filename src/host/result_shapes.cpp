/*
 * Sets attributes in place on a result the caller has just made, and gives back the same vector as
 * a data frame or as UTC times. The argument arrives unprotected, so each function protects it
 * first inside its own region and releases everything there before returning.
 */
#include "host/result_shapes.h"

#include "host/protect.h"

namespace morvi::host {

SEXP as_data_frame(SEXP columns, const char* const* names, std::size_t count,
                   const char* column_class) {
  call_protected([&] {
    Rf_protect(columns);
    // The row count is taken from the first column; a list with no columns has 0 rows.
    const R_xlen_t n = Rf_xlength(columns) > 0 ? Rf_xlength(VECTOR_ELT(columns, 0)) : 0;
    if (names != nullptr) {
      SEXP labels = Rf_protect(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(count)));
      for (std::size_t i = 0; i < count; ++i) {
        SET_STRING_ELT(labels, static_cast<R_xlen_t>(i), Rf_mkChar(names[i]));
      }
      Rf_setAttrib(columns, R_NamesSymbol, labels);
      Rf_unprotect(1);
    }
    if (column_class != nullptr) {
      SEXP klass = Rf_protect(Rf_mkString(column_class));
      for (R_xlen_t i = 0; i < Rf_xlength(columns); ++i) {
        Rf_setAttrib(VECTOR_ELT(columns, i), R_ClassSymbol, klass);
      }
      Rf_unprotect(1);
    }
    // Compact row names are the pair NA and -n: 3 rows are stored as c(NA, -3). No rows are an
    // empty integer vector instead.
    SEXP rows = Rf_protect(Rf_allocVector(INTSXP, n > 0 ? 2 : 0));
    if (n > 0) {
      INTEGER(rows)[0] = NA_INTEGER;
      INTEGER(rows)[1] = -static_cast<int>(n);
    }
    Rf_setAttrib(columns, R_RowNamesSymbol, rows);
    SEXP frame = Rf_protect(Rf_mkString("data.frame"));
    Rf_setAttrib(columns, R_ClassSymbol, frame);
    Rf_unprotect(3);
  });
  return columns;
}

SEXP as_utc_times(SEXP seconds) {
  call_protected([&] {
    Rf_protect(seconds);
    SEXP klass = Rf_protect(Rf_allocVector(STRSXP, 2));
    SET_STRING_ELT(klass, 0, Rf_mkChar("POSIXct"));
    SET_STRING_ELT(klass, 1, Rf_mkChar("POSIXt"));
    Rf_setAttrib(seconds, R_ClassSymbol, klass);
    SEXP zone = Rf_protect(Rf_mkString("UTC"));
    Rf_setAttrib(seconds, Rf_install("tzone"), zone);
    Rf_unprotect(3);
  });
  return seconds;
}

}  // namespace morvi::host
