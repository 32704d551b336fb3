/* Fault shim for child R processes, loaded with LD_PRELOAD.
 *
 *   MORVI_FAIL_GETRANDOM="k" or "k:errno"  the k-th getrandom() call, counted
 *       from the moment this value is first seen, fails with errno (default 5);
 *       a new value re-arms the count.
 *   MORVI_FAKE_REALTIME="seconds[.nanoseconds]"  CLOCK_REALTIME reads this
 *       (possibly negative) time instead of the real one.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>

static char armed[64];
static long calls;

ssize_t getrandom(void *buffer, size_t length, unsigned int flags) {
  static ssize_t (*real)(void *, size_t, unsigned int);
  if (!real) real = (ssize_t (*)(void *, size_t, unsigned int))dlsym(RTLD_NEXT, "getrandom");
  const char *spec = getenv("MORVI_FAIL_GETRANDOM");
  if (spec && *spec) {
    if (strncmp(spec, armed, sizeof armed) != 0) {
      strncpy(armed, spec, sizeof armed - 1);
      calls = 0;
    }
    ++calls;
    if (calls == atol(spec)) {
      const char *colon = strchr(spec, ':');
      errno = colon ? atoi(colon + 1) : 5;
      return -1;
    }
  }
  return real(buffer, length, flags);
}

int clock_gettime(clockid_t clock, struct timespec *out) {
  static int (*real)(clockid_t, struct timespec *);
  if (!real) real = (int (*)(clockid_t, struct timespec *))dlsym(RTLD_NEXT, "clock_gettime");
  const char *fake = getenv("MORVI_FAKE_REALTIME");
  if (clock == CLOCK_REALTIME && fake && *fake) {
    char *rest = NULL;
    out->tv_sec = strtoll(fake, &rest, 10);
    out->tv_nsec = (rest && *rest == '.') ? strtol(rest + 1, NULL, 10) : 0;
    return 0;
  }
  return real(clock, out);
}
