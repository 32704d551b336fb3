/* A character vector that R can only read element by element, the way an
 * ALTREP class serves it. `served_strings(texts, shifting)` wraps `texts`.
 * With `shifting` TRUE every second element read answers a 4096-byte text
 * instead of the element, so two reads of one element disagree: a class that
 * misbehaves like that must not make a reader overrun what it sized from the
 * first read. */
#include <string.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/Altrep.h>
#include <R_ext/Rdynload.h>

static R_altrep_class_t served_class;

static R_xlen_t served_length(SEXP x) { return XLENGTH(R_altrep_data1(x)); }

static SEXP served_elt(SEXP x, R_xlen_t i) {
  SEXP texts = R_altrep_data1(x);
  int *reads = INTEGER(R_altrep_data2(x));
  if (reads[0] == NA_INTEGER || ++reads[0] % 2 == 1) return STRING_ELT(texts, i);
  static char long_text[4096];
  memset(long_text, 'a', sizeof long_text);
  return mkCharLenCE(long_text, (int) sizeof long_text, CE_NATIVE);
}

static SEXP served_strings(SEXP texts, SEXP shifting) {
  SEXP reads = PROTECT(ScalarInteger(asLogical(shifting) ? 0 : NA_INTEGER));
  SEXP x = R_new_altrep(served_class, texts, reads);
  UNPROTECT(1);
  return x;
}

static SEXP is_altrep(SEXP x) { return ScalarLogical(ALTREP(x)); }

static const R_CallMethodDef calls[] = {
  {"served_strings", (DL_FUNC) &served_strings, 2},
  {"is_altrep", (DL_FUNC) &is_altrep, 1},
  {NULL, NULL, 0}
};

void R_init_served_strings(DllInfo *dll) {
  served_class = R_make_altstring_class("served_strings", "served_strings", dll);
  R_set_altrep_Length_method(served_class, served_length);
  R_set_altstring_Elt_method(served_class, served_elt);
  R_registerRoutines(dll, NULL, calls, NULL, NULL);
}
