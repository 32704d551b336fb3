/*
 * Copies constant C++ tables into one named R list of four character vectors, made anew on each
 * call. A shared template turns one table into one vector, and the list builder stores each vector
 * in its protected list before making the next.
 */
#include "host/package_tables.h"

#include <cstddef>

#include "host/arguments.h"
#include "host/failures.h"
#include "host/protect.h"
#include "uuid/spellings.h"
#include "uuid/text.h"

namespace morvi::host {

namespace {

// A character vector of `name_of(table[i])`, and its names `label_of(...)`
// when that is given. Call inside a call_protected region.
template <class Table, class NameOf>
SEXP names_vector(const Table& table, NameOf name_of, const char* (*label_of)(std::size_t) = nullptr) {
  // The count comes from the array's own size, so a table must arrive as an array and not as a
  // pointer.
  const auto n = static_cast<R_xlen_t>(sizeof table / sizeof table[0]);
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, n));
  SEXP labels = label_of != nullptr ? Rf_allocVector(STRSXP, n) : R_NilValue;
  // Attached before any string is made, so that the protected vector keeps the labels alive
  // through the allocations below. R_NilValue here leaves the vector without names.
  Rf_setAttrib(out, R_NamesSymbol, labels);
  for (R_xlen_t i = 0; i < n; ++i) {
    SET_STRING_ELT(out, i, Rf_mkCharCE(name_of(table[i]), CE_UTF8));
    if (label_of != nullptr) {
      SET_STRING_ELT(labels, i, Rf_mkCharCE(label_of(static_cast<std::size_t>(i)), CE_UTF8));
    }
  }
  Rf_unprotect(1);
  return out;
}

}  // namespace

SEXP package_tables() {
  SEXP result = R_NilValue;
  call_protected([&] {
    static const char* const kNames[] = {"failure_kinds", "text_forms", "spellings", "forms"};
    result = Rf_protect(Rf_allocVector(VECSXP, 4));
    SEXP names = Rf_allocVector(STRSXP, 4);
    Rf_setAttrib(result, R_NamesSymbol, names);
    for (R_xlen_t i = 0; i < 4; ++i) SET_STRING_ELT(names, i, Rf_mkChar(kNames[i]));
    SET_VECTOR_ELT(result, 0,
                   names_vector(kFailureKinds, [](const FailureKindRecord& kind) { return kind.wording; },
                                [](std::size_t i) { return kFailureKinds[i].name; }));
    SET_VECTOR_ELT(result, 1, names_vector(kTextForms, [](const TextForm& form) { return form.name; }));
    SET_VECTOR_ELT(result, 2,
                   names_vector(kSpellingNames, [](const SpellingName& spelling) { return spelling.name; }));
    // Lookup before :: ignores variables, so this finds the namespace and not the local `names`.
    SET_VECTOR_ELT(result, 3, names_vector(names::kForm, [](const char* form) { return form; }));
    Rf_unprotect(1);
  });
  return result;
}

}  // namespace morvi::host
