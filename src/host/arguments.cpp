#include "host/arguments.h"

#include <cmath>
#include <cstring>

#include "host/failures.h"
#include "host/protect.h"

namespace morvi::host {

std::ptrdiff_t find_one_of(SEXP object, const NameList& list) {
  // Read (under protection for an ALTREP vector), decide outside.
  std::ptrdiff_t index = -1;
  read_argument(object, [&] {
    if (TYPEOF(object) != STRSXP || OBJECT(object)) return;
    const R_xlen_t n = XLENGTH(object);
    if (n == static_cast<R_xlen_t>(list.count) && n > 1) {
      // The R default, the whole list in its order: its first name.
      for (R_xlen_t i = 0; i < n; ++i) {
        SEXP string = STRING_ELT(object, i);
        if (string == NA_STRING || std::strcmp(R_CHAR(string), list.names[i]) != 0) return;
      }
      index = 0;
      return;
    }
    if (n != 1 || STRING_ELT(object, 0) == NA_STRING) return;
    const char* text = R_CHAR(STRING_ELT(object, 0));
    for (std::size_t i = 0; i < list.count; ++i) {
      if (std::strcmp(text, list.names[i]) == 0) index = static_cast<std::ptrdiff_t>(i);
    }
  });
  return index;
}

std::size_t read_one_of(SEXP object, const NameList& list) {
  const std::ptrdiff_t index = find_one_of(object, list);
  if (index < 0) fail_not_a_choice(quoted_names(list));
  return static_cast<std::size_t>(index);
}

std::string quoted_names(const NameList& list) {
  std::string choices;
  for (std::size_t i = 0; i < list.count; ++i) {
    if (!choices.empty()) choices += ", ";
    choices.append("\"").append(list.names[i]).append("\"");
  }
  return choices;
}

Conversion<Count> convert_user_count(SEXP object) {
  // Read (under protection for an ALTREP vector), decide outside.
  enum class Shape { kOther, kInteger, kDouble } shape = Shape::kOther;
  double x = 0;
  read_argument(object, [&] {
    if (OBJECT(object) || (TYPEOF(object) != INTSXP && TYPEOF(object) != REALSXP) ||
        XLENGTH(object) != 1) {
      return;
    }
    if (TYPEOF(object) == INTSXP) {
      const int value = INTEGER_ELT(object, 0);
      if (value == NA_INTEGER) return;
      shape = Shape::kInteger;
      x = value;
    } else if (TYPEOF(object) == REALSXP) {
      shape = Shape::kDouble;
      x = REAL_ELT(object, 0);
    }
  });
  if (shape == Shape::kOther || std::isnan(x) || x < 0 || x != std::trunc(x)) {
    fail_not_a_count();
  }
  if (x > 2147483647.0) fail_count_too_large();
  return Count{static_cast<std::int32_t>(x)};
}

Conversion<Flag> convert_user_flag(SEXP object) {
  int value = NA_LOGICAL;
  read_argument(object, [&] {
    if (TYPEOF(object) == LGLSXP && !OBJECT(object) && XLENGTH(object) == 1) {
      value = LOGICAL_ELT(object, 0);
    }
  });
  if (value == NA_LOGICAL) fail_not_a_flag();
  return Flag{value != 0};
}

Conversion<FormArg> convert_form(SEXP object) {
  // NULL: not given (`as_raw` decides).
  if (object == R_NilValue) return FormArg{};
  const std::ptrdiff_t index = find_one_of(object, kFormNames);
  if (index < 0) fail_not_a_form();
  return FormArg{true, static_cast<OutForm>(index)};
}

Conversion<AsRaw> convert_as_raw(SEXP object) {
  AsRaw as_raw;
  read_argument(object, [&] {
    if (TYPEOF(object) != LGLSXP || OBJECT(object) || XLENGTH(object) != 1) return;
    const int value = LOGICAL_ELT(object, 0);
    if (value != NA_LOGICAL) as_raw.state = value != 0;
  });
  return as_raw;
}

OutForm result_form(AsRaw as_raw, FormArg as) {
  if (!as.given) {
    if (as_raw.state < 0) fail_not_a_flag(as_raw.arg);
    return flag_form(as_raw.state == 1);
  }
  if (as_raw.state != 0 && !(as_raw.state == 1 && as.form == OutForm::kRaw)) {
    fail_as_raw_with_form(as_raw.arg, kFormNames.names[static_cast<int>(as.form)]);
  }
  return as.form;
}

SEXP call_package_function(const char* name, SEXP value) {
  SEXP package = Rf_protect(Rf_mkString("morvi"));
  SEXP ns = Rf_protect(R_FindNamespace(package));
  SEXP fun = Rf_protect(Rf_findFun(Rf_install(name), ns));
  SEXP quoted = Rf_protect(Rf_lang2(R_QuoteSymbol, value));
  SEXP call = Rf_protect(Rf_lang2(fun, quoted));
  SEXP result = Rf_eval(call, ns);
  Rf_unprotect(5);
  return Rf_protect(result);
}

}  // namespace morvi::host
