/* The floors of the spelling benchmarks (bench/spellings.R): the least work
 * R's API imposes on a routine with the same input and result, with none of
 * the codec. Compiled at run time with R CMD SHLIB.
 *
 *   floor_spell(rec, len)  reads the three double fields of a morvi_uuid
 *                          record per element, writes `len` hex digits of
 *                          them (distinct texts) and stores them with
 *                          mkCharLenCE in a preallocated character vector:
 *                          the floor of encoding
 *   floor_unspell(x)       reads every byte of every string once (an OR, which
 *                          the compiler vectorises) and writes three doubles
 *                          per element into a record's fields: the floor of
 *                          decoding into a morvi_uuid vector
 *   floor_unspell_bytes(x) reads every byte of every string once, as above,
 *                          stores 16 bytes per element (a chunk of 512 at a
 *                          time) and one logical: the floor of decoding
 *                          into 16 bytes, with no R object per element
 */
#include <stdint.h>
#include <string.h>
#include <R.h>
#include <Rinternals.h>

static const char hex_digits[] = "0123456789abcdef";

SEXP floor_spell(SEXP rec, SEXP len_) {
  const int len = INTEGER(len_)[0];
  const R_xlen_t n = XLENGTH(VECTOR_ELT(rec, 0));
  const double *f[3] = {REAL(VECTOR_ELT(rec, 0)), REAL(VECTOR_ELT(rec, 1)), REAL(VECTOR_ELT(rec, 2))};
  SEXP out = PROTECT(allocVector(STRSXP, n));
  char text[48];
  for (R_xlen_t i = 0; i < n; ++i) {
    uint64_t v[3] = {(uint64_t)f[0][i], (uint64_t)f[1][i], (uint64_t)f[2][i]};
    int k = 0;
    for (int w = 0; w < 3 && k < len; ++w) {
      for (int s = w == 2 ? 28 : 44; s >= 0 && k < len; s -= 4) text[k++] = hex_digits[(v[w] >> s) & 15];
    }
    while (k < len) { text[k] = hex_digits[k & 15]; ++k; }
    SET_STRING_ELT(out, i, mkCharLenCE(text, len, CE_UTF8));
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_unspell(SEXP x) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(allocVector(VECSXP, 3));
  double *f[3];
  for (int k = 0; k < 3; ++k) {
    SET_VECTOR_ELT(out, k, allocVector(REALSXP, n));
    f[k] = REAL(VECTOR_ELT(out, k));
  }
  const SEXP *s = STRING_PTR_RO(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    const unsigned char *p = (const unsigned char *)CHAR(s[i]);
    const int m = LENGTH(s[i]);
    unsigned char seen = 0;
    for (int j = 0; j < m; ++j) seen |= p[j];
    f[0][i] = seen;
    f[1][i] = m;
    f[2][i] = 0;
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_unspell_bytes(SEXP x) {
  enum { chunk = 512 };
  static unsigned char bytes[chunk][16];
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(allocVector(LGLSXP, n));
  int *o = LOGICAL(out);
  const SEXP *s = STRING_PTR_RO(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    const unsigned char *p = (const unsigned char *)CHAR(s[i]);
    const int m = LENGTH(s[i]);
    unsigned char seen = 0;
    for (int j = 0; j < m; ++j) seen |= p[j];
    unsigned char *b = bytes[i % chunk];
    memset(b, seen, 16);
    b[0] = (unsigned char)m;
    o[i] = b[(i >> 9) & 15] != 0;
  }
  UNPROTECT(1);
  return out;
}
