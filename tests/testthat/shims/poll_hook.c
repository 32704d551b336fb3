/* A hook on R's interrupt polls, for tests that must act from a point known
 * to be inside one of morvi's calls, whatever the machine's speed or load.
 *
 * R_CheckUserInterrupt() runs R_PolledEvents before it looks for a pending
 * interrupt. Armed, this shim sets R_PolledEvents to a function that counts
 * the polls made while the C stack holds a frame of morvi's library (its
 * path ends in "/morvi.so"): those polls are inside a morvi call, never
 * before or after it. At the `at`-th such poll it acts once, then counts on:
 *
 *   "signal"  sends the process SIGINT, as a Ctrl-C at that moment would;
 *             R's handler marks the interrupt pending and this very poll
 *             raises it.
 *   "park"    writes "inside" to the file `arg`, then waits in the poll
 *             until an interrupt is pending (another process sends SIGINT
 *             when it sees the file) or `patience` seconds pass, a ceiling
 *             that only guards against a parent that never signals.
 *   "call"    calls the R function `arg` with no arguments (a time limit or
 *             an error raised there leaves the poll as R's own would).
 *   "count"   only counts.
 *
 * poll_hook_state() gives the polls seen inside morvi since arming and
 * whether the action ran.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <R.h>
#include <Rinternals.h>
#include <R_ext/eventloop.h>

/* Set by R's SIGINT handler; exported by libR, declared in no public header. */
extern int R_interrupts_pending;

static void (*previous)(void) = NULL;
static int installed = 0;
static char action[16];
static int at = 0;
static int polls = 0;
static int fired = 0;
static int busy = 0;
static double patience = 0;
static char marker[4096];
static SEXP callback = NULL;

static int inside_morvi(void) {
  void* frames[64];
  const int depth = backtrace(frames, 64);
  for (int i = 1; i < depth; ++i) {
    Dl_info info;
    if (dladdr(frames[i], &info) && info.dli_fname != NULL) {
      const char* name = info.dli_fname;
      const size_t length = strlen(name);
      if (length >= 9 && strcmp(name + length - 9, "/morvi.so") == 0) return 1;
    }
  }
  return 0;
}

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void on_poll(void) {
  if (previous != NULL) previous();
  if (busy || !inside_morvi()) return;
  ++polls;
  if (fired || polls != at || strcmp(action, "count") == 0) return;
  fired = 1;
  if (strcmp(action, "signal") == 0) {
    kill(getpid(), SIGINT);
  } else if (strcmp(action, "park") == 0) {
    FILE* f = fopen(marker, "w");
    if (f != NULL) {
      fputs("inside\n", f);
      fclose(f);
    }
    const double until = seconds_now() + patience;
    const struct timespec pause = {0, 2000000};
    while (!R_interrupts_pending && seconds_now() < until) nanosleep(&pause, NULL);
  } else if (strcmp(action, "call") == 0 && callback != NULL) {
    /* The callback's own polls are not the call's. An R error there jumps
     * out of this poll, as R's time limit does, and leaves `busy` set until
     * the next arming: the action runs once in any case. */
    busy = 1;
    SEXP call = PROTECT(Rf_lang1(callback));
    Rf_eval(call, R_GlobalEnv);
    UNPROTECT(1);
    busy = 0;
  }
}

SEXP poll_hook_arm(SEXP what, SEXP when, SEXP arg, SEXP wait) {
  strncpy(action, CHAR(STRING_ELT(what, 0)), sizeof action - 1);
  at = Rf_asInteger(when);
  polls = 0;
  fired = 0;
  busy = 0;
  patience = Rf_asReal(wait);
  marker[0] = '\0';
  if (callback != NULL) R_ReleaseObject(callback);
  callback = NULL;
  if (TYPEOF(arg) == STRSXP) strncpy(marker, CHAR(STRING_ELT(arg, 0)), sizeof marker - 1);
  if (TYPEOF(arg) == CLOSXP) {
    callback = arg;
    R_PreserveObject(callback);
  }
  if (!installed) {
    previous = R_PolledEvents;
    R_PolledEvents = on_poll;
    installed = 1;
  }
  return R_NilValue;
}

SEXP poll_hook_state(void) {
  SEXP out = PROTECT(Rf_allocVector(INTSXP, 2));
  INTEGER(out)[0] = polls;
  INTEGER(out)[1] = fired;
  UNPROTECT(1);
  return out;
}
