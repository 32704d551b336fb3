/* The binding of `name` in `env` as R stores it: for a binding made by
 * delayedAssign() that is the promise itself, unforced, which R code can
 * otherwise never hold as a value. */
#include <R.h>
#include <Rinternals.h>

SEXP binding_of(SEXP env, SEXP name) {
  return Rf_findVarInFrame(env, Rf_installChar(STRING_ELT(name, 0)));
}
