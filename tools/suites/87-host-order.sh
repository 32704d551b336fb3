#!/usr/bin/env bash
# Version 7 in the host's order at full size, beside the small forms that
# the cpp suite and testthat run:
#   1. the core's GoogleTest processes tests with 16 processes x 1e6 keys at
#      once (one chain of CAS positions, tests/cpp/host_processes_test.cpp),
#      the ring of turns and the killed workers;
#   2. tests/host/workers.R: the installed package from 16 forked R workers
#      and 4 separate R sessions at once, and a ring of R sessions that pass
#      the turn through FIFOs.
# Each GoogleTest test and each check of workers.R counts once. It is sized
# to finish within a few minutes on 2 cores.
# needs: ccache
# limit: 600
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
root="$PWD"
. tools/suites/common.bash
use_ccache "$out"
count="$out/87-host-order.count"
passed=0
failed=0

build="$out/cpp-build"
if cmake -S tests/cpp -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >"$out/host-order-configure.log" 2>&1 &&
  cmake --build "$build" -j "$(nproc)" >"$out/host-order-build.log" 2>&1; then
  log="$out/host-order-gtest.log"
  MORVI_HOST_BURST_KEYS=1000000 "$build/morvi_core_tests" --gtest_filter='HostProcesses.*' >"$log" 2>&1
  ok=$(grep -c '^\[       OK \]' "$log")
  bad=$(( $(grep -c '^\[ RUN      \]' "$log") - ok ))
  grep -E '^\[       OK \]|^\[  FAILED  \]|Failure' "$log"
  [ "$ok" -gt 0 ] || bad=$((bad + 1))
  passed=$((passed + ok))
  failed=$((failed + bad))
else
  tail -30 "$out/host-order-configure.log" "$out/host-order-build.log"
  failed=$((failed + 1))
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if lib=$(installed_morvi "$out" "$work" "$root"); then
  R_LIBS="$lib" Rscript tests/host/workers.R "$work" 2>&1 | tee "$out/host-order-r.log"
  passed=$((passed + $(grep -c '^ok ' "$out/host-order-r.log")))
  failed=$((failed + $(grep -c '^not ok ' "$out/host-order-r.log")))
  grep -qE '^(not )?ok ' "$out/host-order-r.log" || failed=$((failed + 1))
else
  failed=$((failed + 1))
fi

echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
