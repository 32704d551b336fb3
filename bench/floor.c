/* The floors of the benchmark: the least work that R's API and the operating
 * system impose on a routine that returns the same kind of result, with none
 * of the package's logic (no argument conversion, no checks, no hashing; text
 * is parsed only where the result is made from it, in its one canonical
 * form). Compiled at run time by bench/run.R with R CMD SHLIB.
 *
 *   floor_random_text(n)  one getrandom(16) per value, lower-case hex into a
 *                         36-byte buffer, mkCharLenCE into a preallocated
 *                         character vector: the floor of the v4 generator,
 *                         and of v1, v6 and v7 at the clock's time, as text
 *   floor_random_raw(n)   one getrandom(16) per value straight into a fresh
 *                         RAWSXP(16) stored in a preallocated list: the floor
 *                         of the generators with as_raw = TRUE
 *   floor_draw_only(n)    n calls of getrandom(16) and nothing else: the share
 *                         of the system call in the floors above
 *   floor_random_text_vdso(n), floor_random_raw_vdso(n), floor_draw_only_vdso(n)
 *                         the same three with each 16-byte draw made through
 *                         the vDSO getrandom (Linux 6.11+ on x86_64) with one
 *                         state: the floors of the fast path
 *   floor_vdso_path()     "vdso" where the _vdso floors draw through the vDSO,
 *                         "getrandom" where they fall back to the system call
 *   floor_v7_at_text(t), floor_v7_at_text_vdso(t)
 *                         per time, its millisecond (floor of t * 1000) in
 *                         the first six bytes of one 16-byte draw (system
 *                         call or vDSO), version 7 and variant bits, text
 *                         as floor_random_text: the floor of v7 at given
 *                         times, which reads no clock
 *   floor_clock_raw(n), floor_clock_raw_vdso(n)
 *                         per value one clock_gettime(CLOCK_REALTIME) and one
 *                         16-byte draw (system call or vDSO) into a fresh
 *                         RAWSXP(16) in a preallocated list, the reading
 *                         mixed into its first bytes: the floor of versions
 *                         1, 6 and 7 at the clock's time with as_raw = TRUE
 *   floor_clock_record(n), floor_clock_record_vdso(n)
 *                         the same clock read and draw per value, stored as
 *                         the three doubles of a morvi_uuid record (bytes
 *                         1-6, 7-12 and 13-16 as big-endian integers): the
 *                         floor of versions 1, 6 and 7 with as = "uuid"
 *   floor_clock_class(n), floor_clock_class_vdso(n)
 *                         the same clock read and draw per value, its
 *                         canonical text by mkCharLenCE into a character
 *                         vector, and the class of a morvi_uuid vector set
 *                         on it: the floor of versions 1, 6 and 7 with
 *                         as = "uuid" (the class is canonical text)
 *   floor_v7_at_raw(t), floor_v7_at_raw_vdso(t)
 *   floor_v7_at_record(t), floor_v7_at_record_vdso(t)
 *                         per time one draw with the time's millisecond
 *                         over its first six bytes, as raw vectors or as a
 *                         record (the class before it became text)
 *   floor_v7_at_class(t), floor_v7_at_class_vdso(t)
 *                         floor_v7_at_text with the class set: the floor of
 *                         v7 at given times with as = "uuid"
 *   floor_format_text(n)  canonical text of a fixed 16-byte buffer with the
 *                         index mixed in (distinct texts, the same set on
 *                         every call, as name-based UUIDs are), mkCharLenCE:
 *                         the floor of v5 without the digest
 *   floor_record_text(x)  canonical text of every UUID of a morvi_uuid record
 *                         (three double fields: bytes 1-6, 7-12 and 13-16 as
 *                         big-endian integers), mkCharLenCE, in chunks of
 *                         512: the floor of the vector to text
 *   floor_lengths(x, int) reads the length of every element and writes one
 *                         logical (or integer) per element: the floor of
 *                         validation and version detection
 *   floor_lengths_raw(x)  reads every length and stores a RAWSXP(16) copied
 *                         from a fixed buffer per element: the floor of
 *                         parsing to raw
 *   floor_bytes_raw(x)    the same with every byte of every text read once
 *                         (an OR) into the stored bytes, the strings
 *                         prefetched 16 ahead: the floor of parsing to raw
 *                         for a parser, which must read each text to give
 *                         its bytes
 *   floor_parse_text(x)   parses every element as hyphenated hex (36
 *                         characters, any case; anything else is NA), writes
 *                         its canonical text and stores the element itself
 *                         where that text is the element's own (as any writer
 *                         may: R's cache would give that string back), else
 *                         the text by mkCharLenCE; in chunks of 512, the
 *                         strings prefetched 16 ahead: the floor of parsing
 *                         to canonical text
 *   floor_fields(x)       the R side of the field view: nine columns, the
 *                         text and its six slices looked up with mkCharLenCE,
 *                         a version and a label per element
 *   floor_format_list(x)  canonical text of every raw vector of a list (read
 *                         through RAW(), no length check), mkCharLenCE into a
 *                         preallocated character vector: the floor of
 *                         formatting bytes as text
 *   floor_list_lengths(x) reads the length of every element of a list and
 *                         writes one logical per element: the floor of
 *                         validating bytes
 */
#include <math.h>
#include <string.h>
#include <time.h>
#include <sys/random.h>
#if defined(__linux__) && defined(__x86_64__)
#include <elf.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#define FLOOR_VDSO 1
#endif

#include <R.h>
#include <Rinternals.h>

static const char hex_digits[] = "0123456789abcdef";

static void format_canonical(const unsigned char *b, char *out) {
  static const int group_end[] = {4, 6, 8, 10, 16};
  int k = 0, at = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) out[at++] = '-';
    for (; k < group_end[g]; ++k) {
      out[at++] = hex_digits[b[k] >> 4];
      out[at++] = hex_digits[b[k] & 0x0f];
    }
  }
}

static int hex_value(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

static void draw16(unsigned char *b) {
  size_t got = 0;
  while (got < 16) {
    ssize_t r = getrandom(b + got, 16 - got, 0);
    if (r < 0) Rf_error("getrandom failed");
    got += (size_t)r;
  }
}

/* The vDSO getrandom, found with the least ELF walk that works on the x86_64
 * vDSO (the package's lookup checks every bound; this one trusts the kernel),
 * and one state mapped as it asks. */
typedef ssize_t (*vgetrandom_fn)(void *, size_t, unsigned, void *, size_t);
static vgetrandom_fn vgetrandom;
static void *vstate;
static size_t vstate_size;

static void find_vdso(void) {
  static int done;
  if (done) return;
  done = 1;
#if defined(FLOOR_VDSO)
  const unsigned char *base = (const unsigned char *)getauxval(AT_SYSINFO_EHDR);
  if (!base) return;
  const Elf64_Ehdr *eh = (const Elf64_Ehdr *)base;
  const Elf64_Phdr *ph = (const Elf64_Phdr *)(base + eh->e_phoff);
  const Elf64_Dyn *dyn = NULL;
  Elf64_Addr load = 0;
  for (int i = 0; i < eh->e_phnum; ++i) {
    if (ph[i].p_type == PT_LOAD) load = ph[i].p_vaddr - ph[i].p_offset;
    if (ph[i].p_type == PT_DYNAMIC) dyn = (const Elf64_Dyn *)(base + ph[i].p_offset);
  }
  if (!dyn) return;
  const Elf64_Sym *sym = NULL;
  const char *str = NULL;
  const Elf32_Word *hash = NULL;
  for (; dyn->d_tag != DT_NULL; ++dyn) {
    if (dyn->d_tag == DT_SYMTAB) sym = (const Elf64_Sym *)(base + dyn->d_un.d_ptr - load);
    if (dyn->d_tag == DT_STRTAB) str = (const char *)(base + dyn->d_un.d_ptr - load);
    if (dyn->d_tag == DT_HASH) hash = (const Elf32_Word *)(base + dyn->d_un.d_ptr - load);
  }
  if (!sym || !str || !hash) return;
  for (Elf32_Word i = 1; i < hash[1]; ++i) {
    if (sym[i].st_shndx != SHN_UNDEF && strcmp(str + sym[i].st_name, "__vdso_getrandom") == 0) {
      vgetrandom_fn fn = (vgetrandom_fn)(base + sym[i].st_value - load);
      struct { unsigned size, prot, flags, reserved[13]; } params;
      if (fn(NULL, 0, 0, &params, ~(size_t)0) != 0) return;
      void *page = mmap(NULL, 4096, (int)params.prot, (int)params.flags, -1, 0);
      if (page == MAP_FAILED) return;
      vstate = page;
      vstate_size = params.size;
      vgetrandom = fn;
      return;
    }
  }
#endif
}

static void draw16_vdso(unsigned char *b) {
  if (vgetrandom && vgetrandom(b, 16, 0, vstate, vstate_size) == 16) return;
  draw16(b);
}

SEXP floor_vdso_path(void) {
  find_vdso();
  return Rf_mkString(vgetrandom ? "vdso" : "getrandom");
}

/* n UUIDs as text, one draw each: version 4, or with `times` (seconds)
 * version 7 with each time's millisecond in the first six bytes. */
static SEXP random_text(R_xlen_t n, const double *times, void (*draw)(unsigned char *)) {
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  unsigned char b[16];
  char text[36];
  for (R_xlen_t i = 0; i < n; ++i) {
    draw(b);
    if (times) {
      unsigned long long ms = (unsigned long long)floor(times[i] * 1000);
      for (int k = 5; k >= 0; --k, ms >>= 8) b[k] = (unsigned char)ms;
    }
    b[6] = (unsigned char)((times ? 0x70 : 0x40) | (b[6] & 0x0f));
    b[8] = (unsigned char)(0x80 | (b[8] & 0x3f));
    format_canonical(b, text);
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(text, 36, CE_UTF8));
  }
  UNPROTECT(1);
  return out;
}

static SEXP random_raw(SEXP n_, void (*draw)(unsigned char *)) {
  R_xlen_t n = (R_xlen_t)Rf_asInteger(n_);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP raw = Rf_allocVector(RAWSXP, 16);
    SET_VECTOR_ELT(out, i, raw);
    draw(RAW(raw));
  }
  UNPROTECT(1);
  return out;
}

static SEXP draw_only(SEXP n_, void (*draw)(unsigned char *)) {
  R_xlen_t n = (R_xlen_t)Rf_asInteger(n_);
  unsigned char b[16];
  unsigned char sink = 0;
  for (R_xlen_t i = 0; i < n; ++i) {
    draw(b);
    sink ^= b[0];
  }
  return Rf_ScalarRaw(sink);
}

/* n values of one clock reading and one draw each, as raw vectors or as a
 * record's three fields; with `times`, each time's millisecond in place of
 * the clock. */
static void clock_draw(unsigned char *b, const double *times, R_xlen_t i, void (*draw)(unsigned char *)) {
  draw(b);
  unsigned long long v;
  if (times) {
    v = (unsigned long long)floor(times[i] * 1000);
  } else {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    v = (unsigned long long)now.tv_sec * 10000000ULL + (unsigned long long)now.tv_nsec / 100;
  }
  for (int k = 5; k >= 0; --k, v >>= 8) b[k] ^= (unsigned char)v;
}

static SEXP clock_raw(SEXP n_, void (*draw)(unsigned char *)) {
  R_xlen_t n = (R_xlen_t)Rf_asInteger(n_);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP raw = Rf_allocVector(RAWSXP, 16);
    SET_VECTOR_ELT(out, i, raw);
    clock_draw(RAW(raw), NULL, i, draw);
  }
  UNPROTECT(1);
  return out;
}

static SEXP v7_at_raw(SEXP t, void (*draw)(unsigned char *)) {
  R_xlen_t n = XLENGTH(t);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP raw = Rf_allocVector(RAWSXP, 16);
    SET_VECTOR_ELT(out, i, raw);
    clock_draw(RAW(raw), REAL(t), i, draw);
  }
  UNPROTECT(1);
  return out;
}

static double big_endian(const unsigned char *b, int bytes) {
  unsigned long long v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | b[k];
  return (double)v;
}

static SEXP clock_record(R_xlen_t n, const double *times, void (*draw)(unsigned char *)) {
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 3));
  double *f[3];
  for (int k = 0; k < 3; ++k) {
    SET_VECTOR_ELT(out, k, Rf_allocVector(REALSXP, n));
    f[k] = REAL(VECTOR_ELT(out, k));
  }
  unsigned char b[16];
  for (R_xlen_t i = 0; i < n; ++i) {
    clock_draw(b, times, i, draw);
    f[0][i] = big_endian(b, 6);
    f[1][i] = big_endian(b + 6, 6);
    f[2][i] = big_endian(b + 12, 4);
  }
  UNPROTECT(1);
  return out;
}

/* The class of a morvi_uuid vector, set on canonical text. */
static SEXP set_uuid_class(SEXP text) {
  PROTECT(text);
  SEXP klass = PROTECT(Rf_allocVector(STRSXP, 3));
  SET_STRING_ELT(klass, 0, Rf_mkChar("morvi_uuid"));
  SET_STRING_ELT(klass, 1, Rf_mkChar("vctrs_vctr"));
  SET_STRING_ELT(klass, 2, Rf_mkChar("character"));
  Rf_classgets(text, klass);
  UNPROTECT(2);
  return text;
}

static SEXP clock_class(R_xlen_t n, void (*draw)(unsigned char *)) {
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  unsigned char b[16];
  char text[36];
  for (R_xlen_t i = 0; i < n; ++i) {
    clock_draw(b, NULL, i, draw);
    format_canonical(b, text);
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(text, 36, CE_UTF8));
  }
  UNPROTECT(1);
  return set_uuid_class(out);
}

SEXP floor_clock_class(SEXP n) { return clock_class(Rf_asInteger(n), draw16); }
SEXP floor_clock_class_vdso(SEXP n) { find_vdso(); return clock_class(Rf_asInteger(n), draw16_vdso); }
SEXP floor_v7_at_class(SEXP t) { return set_uuid_class(random_text(XLENGTH(t), REAL(t), draw16)); }
SEXP floor_v7_at_class_vdso(SEXP t) { find_vdso(); return set_uuid_class(random_text(XLENGTH(t), REAL(t), draw16_vdso)); }

SEXP floor_clock_raw(SEXP n) { return clock_raw(n, draw16); }
SEXP floor_clock_raw_vdso(SEXP n) { find_vdso(); return clock_raw(n, draw16_vdso); }
SEXP floor_clock_record(SEXP n) { return clock_record(Rf_asInteger(n), NULL, draw16); }
SEXP floor_clock_record_vdso(SEXP n) { find_vdso(); return clock_record(Rf_asInteger(n), NULL, draw16_vdso); }
SEXP floor_v7_at_raw(SEXP t) { return v7_at_raw(t, draw16); }
SEXP floor_v7_at_raw_vdso(SEXP t) { find_vdso(); return v7_at_raw(t, draw16_vdso); }
SEXP floor_v7_at_record(SEXP t) { return clock_record(XLENGTH(t), REAL(t), draw16); }
SEXP floor_v7_at_record_vdso(SEXP t) { find_vdso(); return clock_record(XLENGTH(t), REAL(t), draw16_vdso); }

SEXP floor_random_text(SEXP n) { return random_text(Rf_asInteger(n), NULL, draw16); }
SEXP floor_random_raw(SEXP n) { return random_raw(n, draw16); }
SEXP floor_draw_only(SEXP n) { return draw_only(n, draw16); }
SEXP floor_random_text_vdso(SEXP n) { find_vdso(); return random_text(Rf_asInteger(n), NULL, draw16_vdso); }
SEXP floor_random_raw_vdso(SEXP n) { find_vdso(); return random_raw(n, draw16_vdso); }
SEXP floor_draw_only_vdso(SEXP n) { find_vdso(); return draw_only(n, draw16_vdso); }

SEXP floor_v7_at_text(SEXP t) { return random_text(XLENGTH(t), REAL(t), draw16); }
SEXP floor_v7_at_text_vdso(SEXP t) { find_vdso(); return random_text(XLENGTH(t), REAL(t), draw16_vdso); }

SEXP floor_format_text(SEXP n_) {
  R_xlen_t n = (R_xlen_t)Rf_asInteger(n_);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  unsigned char b[16] = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x51, 0xd1,
                         0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  char text[36];
  for (R_xlen_t i = 0; i < n; ++i) {
    unsigned long long v = (unsigned long long)i * 0x9e3779b97f4a7c15ULL;
    memcpy(b + 10, &v, 6);
    b[0] = (unsigned char)(v >> 56);
    format_canonical(b, text);
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(text, 36, CE_UTF8));
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_lengths(SEXP x, SEXP as_integer) {
  R_xlen_t n = XLENGTH(x);
  int integer = Rf_asLogical(as_integer);
  SEXP out = PROTECT(Rf_allocVector(integer ? INTSXP : LGLSXP, n));
  int *o = integer ? INTEGER(out) : LOGICAL(out);
  const SEXP *s = STRING_PTR_RO(x);
  for (R_xlen_t i = 0; i < n; ++i) o[i] = LENGTH(s[i]) == 36;
  UNPROTECT(1);
  return out;
}

/* The floor of a decoder that gives a double per text (timestamps). */
SEXP floor_lengths_real(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, n));
  double *o = REAL(out);
  const SEXP *s = STRING_PTR_RO(x);
  for (R_xlen_t i = 0; i < n; ++i) o[i] = LENGTH(s[i]);
  UNPROTECT(1);
  return out;
}

/* The bytes the raw floors store, one of them changed per text so that the
 * text is read. */
static const unsigned char fixed[16] = {0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                                        0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8};

SEXP floor_lengths_raw(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  const SEXP *s = STRING_PTR_RO(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP raw = Rf_allocVector(RAWSXP, 16);
    SET_VECTOR_ELT(out, i, raw);
    memcpy(RAW(raw), fixed, 16);
    RAW(raw)[0] = (Rbyte)LENGTH(s[i]);
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_bytes_raw(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  const SEXP *s = STRING_PTR_RO(x);
  for (R_xlen_t i = 0; i < n; ++i) {
    /* The strings ahead fetched early, as any reader of a long character
     * vector can (floor_parse_text). */
    if (i + 16 < n) {
      __builtin_prefetch(s[i + 16]);
      __builtin_prefetch((const char *)s[i + 16] + 64);
    }
    const unsigned char *p = (const unsigned char *)CHAR(s[i]);
    const int m = LENGTH(s[i]);
    unsigned char seen = 0;
    for (int j = 0; j < m; ++j) seen |= p[j];
    SEXP raw = Rf_allocVector(RAWSXP, 16);
    SET_VECTOR_ELT(out, i, raw);
    memcpy(RAW(raw), fixed, 16);
    RAW(raw)[0] = seen;
  }
  UNPROTECT(1);
  return out;
}

/* Where the 32 digits of hyphenated text stand. */
static const unsigned char digit_at[32] = {0,  1,  2,  3,  4,  5,  6,  7,  9,  10, 11,
                                           12, 14, 15, 16, 17, 19, 20, 21, 22, 24, 25,
                                           26, 27, 28, 29, 30, 31, 32, 33, 34, 35};

/* The 16 bytes of hyphenated hex text of 36 characters, any case; 0 where
 * the text is not that. */
static int parse_hyphenated(const char *text, unsigned char *b) {
  static signed char digit[256];
  if (!digit['1']) {
    memset(digit, -1, sizeof digit);
    for (int c = 0; c < 10; ++c) digit['0' + c] = (signed char)c;
    for (int c = 0; c < 6; ++c) digit['a' + c] = digit['A' + c] = (signed char)(10 + c);
  }
  int bad = (text[8] ^ '-') | (text[13] ^ '-') | (text[18] ^ '-') | (text[23] ^ '-');
  int any = 0;
  for (int k = 0; k < 16; ++k) {
    int h = digit[(unsigned char)text[digit_at[2 * k]]];
    int l = digit[(unsigned char)text[digit_at[2 * k + 1]]];
    any |= h | l;
    b[k] = (unsigned char)(h << 4 | l);
  }
  return bad == 0 && any >= 0;
}

/* Hyphenated lower-case text of 16 bytes, two digits per table read. */
static char hex_pairs[256][2];

static void put_pairs(char *out, const unsigned char *b, int count) {
  for (int k = 0; k < count; ++k) memcpy(out + 2 * k, hex_pairs[b[k]], 2);
}

static void format_hyphenated(const unsigned char *b, char *out) {
  if (!hex_pairs[1][1]) {
    for (int v = 0; v < 256; ++v) {
      hex_pairs[v][0] = hex_digits[v >> 4];
      hex_pairs[v][1] = hex_digits[v & 15];
    }
  }
  put_pairs(out, b, 4);
  out[8] = '-';
  put_pairs(out + 9, b + 4, 2);
  out[13] = '-';
  put_pairs(out + 14, b + 6, 2);
  out[18] = '-';
  put_pairs(out + 19, b + 8, 2);
  out[23] = '-';
  put_pairs(out + 24, b + 10, 6);
}

static void put_big_endian(unsigned char *b, double value, int bytes) {
  unsigned long long v = (unsigned long long)value;
  for (int k = bytes - 1; k >= 0; --k, v >>= 8) b[k] = (unsigned char)v;
}

SEXP floor_record_text(SEXP x) {
  enum { chunk = 512 };
  const double *hi = REAL(VECTOR_ELT(x, 0)), *mid = REAL(VECTOR_ELT(x, 1)), *lo = REAL(VECTOR_ELT(x, 2));
  R_xlen_t n = XLENGTH(VECTOR_ELT(x, 0));
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  unsigned char b[16];
  static char text[chunk][36];
  for (R_xlen_t first = 0; first < n; first += chunk) {
    int count = n - first < chunk ? (int)(n - first) : chunk;
    for (int k = 0; k < count; ++k) {
      put_big_endian(b, hi[first + k], 6);
      put_big_endian(b + 6, mid[first + k], 6);
      put_big_endian(b + 12, lo[first + k], 4);
      format_hyphenated(b, text[k]);
    }
    for (int k = 0; k < count; ++k) SET_STRING_ELT(out, first + k, Rf_mkCharLenCE(text[k], 36, CE_UTF8));
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_parse_text(SEXP x) {
  enum { chunk = 512, ahead = 16 };
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  const SEXP *s = STRING_PTR_RO(x);
  unsigned char b[16];
  static char text[chunk][36];
  static int ok[chunk];
  for (R_xlen_t first = 0; first < n; first += chunk) {
    int count = n - first < chunk ? (int)(n - first) : chunk;
    const SEXP *c = s + first;
    /* The strings are read where R put them, the ones ahead fetched early,
     * as any reader of a long character vector can. */
    for (int k = 0; k < count; ++k) {
      if (first + k + ahead < n) {
        __builtin_prefetch(c[k + ahead]);
        __builtin_prefetch((const char *)c[k + ahead] + 64);
      }
      ok[k] = LENGTH(c[k]) == 36 && parse_hyphenated(CHAR(c[k]), b);
      if (ok[k]) format_hyphenated(b, text[k]);
    }
    for (int k = 0; k < count; ++k) {
      SEXP string = !ok[k] ? NA_STRING
                    : memcmp(text[k], CHAR(c[k]), 36) == 0 ? c[k]
                    : Rf_mkCharLenCE(text[k], 36, CE_UTF8);
      SET_STRING_ELT(out, first + k, string);
    }
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_fields(SEXP x) {
  static const int offset[6] = {0, 9, 14, 19, 21, 24};
  static const int length[6] = {8, 4, 4, 2, 2, 12};
  static const char *labels[8] = {"ncs", "ncs", "ncs", "ncs",
                                  "rfc4122", "rfc4122", "microsoft", "future"};
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 9));
  SEXP col[9];
  for (int c = 0; c < 9; ++c) {
    col[c] = Rf_allocVector(c == 1 ? INTSXP : STRSXP, n);
    SET_VECTOR_ELT(out, c, col[c]);
  }
  const SEXP *s = STRING_PTR_RO(x);
  int *version = INTEGER(col[1]);
  for (R_xlen_t i = 0; i < n; ++i) {
    const char *text = CHAR(s[i]);
    SET_STRING_ELT(col[0], i, Rf_mkCharLenCE(text, 36, CE_UTF8));
    version[i] = hex_value(text[14]);
    const char *label = labels[hex_value(text[19]) >> 1];
    SET_STRING_ELT(col[2], i, Rf_mkCharLenCE(label, (int)strlen(label), CE_UTF8));
    for (int k = 0; k < 6; ++k) {
      SET_STRING_ELT(col[3 + k], i, Rf_mkCharLenCE(text + offset[k], length[k], CE_UTF8));
    }
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_format_list(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  char text[36];
  for (R_xlen_t i = 0; i < n; ++i) {
    format_canonical(RAW(VECTOR_ELT(x, i)), text);
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(text, 36, CE_UTF8));
  }
  UNPROTECT(1);
  return out;
}

SEXP floor_list_lengths(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  SEXP out = PROTECT(Rf_allocVector(LGLSXP, n));
  int *o = LOGICAL(out);
  for (R_xlen_t i = 0; i < n; ++i) o[i] = XLENGTH(VECTOR_ELT(x, i)) == 16;
  UNPROTECT(1);
  return out;
}
