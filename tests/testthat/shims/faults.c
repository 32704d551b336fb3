/* Fault shim for child R processes, loaded with LD_PRELOAD.
 *
 *   MORVI_FAIL_GETRANDOM="k", "k:errno" or "k:errno:length"  the k-th
 *       getrandom() call (with "length", the k-th call for exactly that many
 *       bytes), counted from the moment this value is first seen, fails with
 *       errno (default 5, EIO); a new value re-arms the count.
 *   MORVI_SHORT_GETRANDOM="k"  every getrandom() call serves at most k bytes
 *       (a short read, as the kernel may give) and they are not random but
 *       counted: the i-th byte served since this value was first seen is
 *       i mod 256, so a test can tell where each byte landed.
 *   MORVI_EINTR_GETRANDOM="k" or "k:int"  from the k-th getrandom() call on
 *       (counted as for MORVI_FAIL_GETRANDOM), every call fails with EINTR,
 *       as if signals kept arriving; with ":int", the k-th call first sends
 *       the process SIGINT, as a Ctrl-C during the call would.
 *   MORVI_GETRANDOM_LOG=path  every getrandom() call while it is set appends
 *       a line "<length> ok" or "<length> failed" to the file.
 *   MORVI_FAKE_REALTIME="[-]seconds[.fraction]"  CLOCK_REALTIME reads this
 *       decimal time instead of the real one: "-5.5" is 5.5 s before 1970,
 *       "1700000000.1234567" is 123456700 ns past that second.
 *   MORVI_FAKE_REALTIME_STEP="[-]seconds[.fraction]"  with MORVI_FAKE_REALTIME,
 *       each reading moves the fake clock on by this much from the one before
 *       (back, when negative), counted from the moment the pair is first
 *       seen; a new pair starts again at MORVI_FAKE_REALTIME.
 *
 * The shim interposes the C library's getrandom(), which morvi's draws reach
 * only on the system-call path: where the kernel offers getrandom in the vDSO
 * they bypass the C library. So the shim sets MORVI_RANDOM=syscall as it is
 * loaded, unless the variable is already set (even to ""), in which case the
 * test chose the path itself.
 */
#define _GNU_SOURCE
#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

__attribute__((constructor)) static void force_system_call_path(void) {
  setenv("MORVI_RANDOM", "syscall", 0);
}

static char armed[64];
static long calls;
static char short_armed[64];
static unsigned long served;

static void log_call(size_t length, int failed) {
  const char *path = getenv("MORVI_GETRANDOM_LOG");
  if (!path || !*path) return;
  int saved = errno;
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd >= 0) {
    char line[64];
    int n = snprintf(line, sizeof line, "%zu %s\n", length, failed ? "failed" : "ok");
    if (n > 0 && write(fd, line, (size_t)n) < 0) { /* nothing to do */ }
    close(fd);
  }
  errno = saved;
}

/* Whether this call is the one to fail; sets errno when it is. */
static int should_fail(size_t length) {
  const char *setting = getenv("MORVI_FAIL_GETRANDOM");
  if (!setting || !*setting) return 0;
  if (strncmp(setting, armed, sizeof armed) != 0) {
    strncpy(armed, setting, sizeof armed - 1);
    calls = 0;
  }
  long k = atol(setting);
  int code = 5;
  const char *colon = strchr(setting, ':');
  if (colon) {
    code = atoi(colon + 1);
    const char *second = strchr(colon + 1, ':');
    if (second && (size_t)atol(second + 1) != length) return 0;
  }
  if (++calls != k) return 0;
  errno = code;
  return 1;
}

static char eintr_armed[64];
static long eintr_calls;

/* Whether this call is cut short by a signal (MORVI_EINTR_GETRANDOM). */
static int interrupted(void) {
  const char *setting = getenv("MORVI_EINTR_GETRANDOM");
  if (!setting || !*setting) return 0;
  if (strncmp(setting, eintr_armed, sizeof eintr_armed) != 0) {
    strncpy(eintr_armed, setting, sizeof eintr_armed - 1);
    eintr_calls = 0;
  }
  long k = atol(setting);
  if (++eintr_calls < k) return 0;
  if (eintr_calls == k && strstr(setting, ":int")) kill(getpid(), SIGINT);
  errno = EINTR;
  return 1;
}

ssize_t getrandom(void *buffer, size_t length, unsigned int flags) {
  static ssize_t (*real)(void *, size_t, unsigned int);
  if (!real) real = (ssize_t (*)(void *, size_t, unsigned int))dlsym(RTLD_NEXT, "getrandom");
  if (interrupted()) {
    log_call(length, 1);
    errno = EINTR;
    return -1;
  }
  if (should_fail(length)) {
    int code = errno;
    log_call(length, 1);
    errno = code;
    return -1;
  }
  const char *short_reads = getenv("MORVI_SHORT_GETRANDOM");
  if (short_reads && *short_reads) {
    if (strncmp(short_reads, short_armed, sizeof short_armed) != 0) {
      strncpy(short_armed, short_reads, sizeof short_armed - 1);
      served = 0;
    }
    size_t most = (size_t)atol(short_reads);
    size_t got = length < most ? length : most;
    for (size_t i = 0; i < got; ++i) ((unsigned char *)buffer)[i] = (unsigned char)(served++);
    log_call(length, 0);
    return (ssize_t)got;
  }
  ssize_t got = real(buffer, length, flags);
  log_call(length, 0);
  return got;
}

/* "[-]seconds[.fraction]" as a timespec with 0 <= tv_nsec < 1e9. */
static void parse_time(const char *text, struct timespec *out) {
  while (isspace((unsigned char)*text)) ++text;
  int negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  char *rest = NULL;
  long long seconds = strtoll(text, &rest, 10);
  long nanos = 0;
  if (rest && *rest == '.') {
    long scale = 100000000;
    for (const char *p = rest + 1; isdigit((unsigned char)*p) && scale > 0; ++p, scale /= 10) {
      nanos += (*p - '0') * scale;
    }
  }
  if (!negative) {
    out->tv_sec = (time_t)seconds;
    out->tv_nsec = nanos;
  } else if (nanos == 0) {
    out->tv_sec = (time_t)-seconds;
    out->tv_nsec = 0;
  } else {
    out->tv_sec = (time_t)(-seconds - 1);
    out->tv_nsec = 1000000000L - nanos;
  }
}

static char step_armed[160];
static long long step_readings;

int clock_gettime(clockid_t clock, struct timespec *out) {
  static int (*real)(clockid_t, struct timespec *);
  if (!real) real = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "clock_gettime");
  const char *fake = getenv("MORVI_FAKE_REALTIME");
  if (clock == CLOCK_REALTIME && fake && *fake) {
    parse_time(fake, out);
    const char *step = getenv("MORVI_FAKE_REALTIME_STEP");
    if (step && *step) {
      char pair[160];
      snprintf(pair, sizeof pair, "%s|%s", fake, step);
      if (strcmp(pair, step_armed) != 0) {
        strcpy(step_armed, pair);
        step_readings = 0;
      }
      struct timespec by;
      parse_time(step, &by);
      long long ns = ((long long)by.tv_sec * 1000000000LL + by.tv_nsec) * step_readings++;
      long long total = (long long)out->tv_sec * 1000000000LL + out->tv_nsec + ns;
      out->tv_sec = (time_t)(total >= 0 ? total / 1000000000LL : -((-total + 999999999LL) / 1000000000LL));
      out->tv_nsec = (long)(total - (long long)out->tv_sec * 1000000000LL);
    }
    return 0;
  }
  return real(clock, out);
}
