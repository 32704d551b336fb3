#!/usr/bin/env bash
# The R-free C++ core under GoogleTest, built with CMake and run by ctest.
# Each test has a ceiling of 600 s against a hang (ctest --timeout), so a hung
# test fails under its own name while the suite goes on.
# needs: ccache
# limit: 1800
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
use_ccache "$out"
build="$out/cpp-build"
cmake -S tests/cpp -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >"$out/cpp-configure.log" 2>&1 ||
  { cat "$out/cpp-configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" >"$out/cpp-build.log" 2>&1 || { tail -50 "$out/cpp-build.log"; exit 1; }
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" 2>&1 | tee "$out/cpp-ctest.log" | tail -5
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out/cpp-ctest.log")
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "$((total - bad)) $bad" >"$out/10-cpp.count"
[ "$bad" -eq 0 ]
