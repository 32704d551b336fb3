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
 *   floor_unspell_class(x, answer)
 *                          reads every byte of every string once, as above
 *                          (NA where one is not ASCII), and stores the
 *                          canonical text of its UUID with
 *                          mkCharLenCE, the class of a morvi_uuid vector set
 *                          at the end: the floor of decoding into the class
 *                          (canonical text). No floor can know the UUID
 *                          without a codec, so it is handed the answer's
 *                          texts and copies each into its buffer: R's string
 *                          cache then sees the very strings our decoder makes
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

SEXP floor_unspell_class(SEXP x, SEXP answer) {
  const R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(allocVector(STRSXP, n));
  const SEXP *s = STRING_PTR_RO(x);
  const SEXP *a = STRING_PTR_RO(answer);
  char text[36];
  for (R_xlen_t i = 0; i < n; ++i) {
    const unsigned char *p = (const unsigned char *)CHAR(s[i]);
    const int m = LENGTH(s[i]);
    unsigned char seen = 0;
    for (int j = 0; j < m; ++j) seen |= p[j];
    /* A byte outside ASCII is in no alphabet: the element is NA. */
    if (seen & 0x80) {
      SET_STRING_ELT(out, i, NA_STRING);
      continue;
    }
    memcpy(text, CHAR(a[i]), 36);
    SET_STRING_ELT(out, i, mkCharLenCE(text, 36, CE_UTF8));
  }
  SEXP klass = PROTECT(allocVector(STRSXP, 3));
  SET_STRING_ELT(klass, 0, mkChar("morvi_uuid"));
  SET_STRING_ELT(klass, 1, mkChar("vctrs_vctr"));
  SET_STRING_ELT(klass, 2, mkChar("character"));
  classgets(out, klass);
  UNPROTECT(2);
  return out;
}
