#!/usr/bin/env bash
# The C++ core tests built with clang under sanitizers: every test under
# AddressSanitizer + UndefinedBehaviorSanitizer (leak checking included), and
# the concurrency tests under ThreadSanitizer; the random source's tests once
# more under each with the system call forced (MORVI_RANDOM=syscall). SHA-1's
# hardware engine runs under them wherever the processor has it. Any report ends the run with a
# non-zero status (no recovery, halt on the first error), so a test counts as
# passed only when it finished without one. Each GoogleTest test counts once
# per build it runs in.
# needs: clang-14 libclang-rt-14-dev
# limit: 2700
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
src="$PWD/tests/cpp"
cxx=clang++-14
command -v "$cxx" >/dev/null || { echo "$cxx not found"; echo "0 1" >"$out/40-sanitizers.count"; exit 1; }

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

passed=0
failed=0

# build NAME SANITIZERS: configures and builds OUTDIR/sanitize-NAME.
build() {
  local dir="$out/sanitize-$1"
  CXX="$cxx" cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVI_SANITIZE="$2" \
    >"$dir.configure.log" 2>&1 || { tail -30 "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$(nproc)" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; return 1; }
}

# run NAME [GTEST ARGS...]: runs the binary once and adds its tests to the
# counts. A skipped test counts neither way (GoogleTest says why it skipped).
# A test that started but neither passed, failed nor skipped was cut short by
# a sanitizer report and counts as failed; so does a non-zero exit (a leak report
# at exit) when no test failed.
run() {
  local name="$1"
  shift
  local log="$out/sanitize-$name.log"
  "$out/sanitize-${name%%+*}/morvi_core_tests" "$@" >"$log" 2>&1
  local status=$?
  local started ok bad skipped cut
  started=$(grep -c '^\[ RUN      \]' "$log")
  ok=$(grep -c '^\[       OK \]' "$log")
  bad=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$log")
  skipped=$(grep -cE '^\[  SKIPPED \] .* \([0-9]+ ms\)$' "$log")
  cut=$((started - ok - bad - skipped))
  bad=$((bad + cut))
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi
  if [ "$started" -eq 0 ]; then bad=$((bad + 1)); fi  # a filter that matches nothing is a failure
  echo "$name: $ok passed, $bad failed, $skipped skipped (exit $status)"
  if [ "$bad" -ne 0 ]; then
    grep -E '^\[  FAILED  \]|^(SUMMARY|WARNING): |runtime error' "$log" | head -20
    grep -nE 'ERROR: |WARNING: ThreadSanitizer|runtime error' "$log" | head -1 |
      cut -d: -f1 | while read -r line; do sed -n "$line,$((line + 40))p" "$log"; done
  fi
  passed=$((passed + ok))
  failed=$((failed + bad))
}

if build asan-ubsan address,undefined; then
  run asan-ubsan
  MORVI_RANDOM=syscall run asan-ubsan+syscall --gtest_filter='OsRandom*'
else
  failed=$((failed + 1))
fi
# The random source's concurrency tests run on both of its Linux paths: the
# vDSO (the default where the kernel has it) and the system call.
if build tsan thread; then
  run tsan --gtest_filter='*Concurrency*'
  MORVI_RANDOM=syscall run tsan+syscall --gtest_filter='*Concurrency*'
else
  failed=$((failed + 1))
fi

echo "$passed $failed" >"$out/40-sanitizers.count"
[ "$failed" -eq 0 ]
