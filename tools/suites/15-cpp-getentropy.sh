#!/usr/bin/env bash
# The C++ core tests with the getentropy() random source (the macOS form),
# selected on Linux with -DMORVI_ENTROPY_GETENTROPY=ON. Besides the tests run
# by ctest, one check reads the symbols of the built entropy object: it must
# call getentropy and not getrandom, or the option selected nothing.
# needs: ccache
# limit: 1800
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
use_ccache "$out"
build="$out/cpp-getentropy-build"
count="$out/15-cpp-getentropy.count"
cmake -S tests/cpp -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVI_ENTROPY_GETENTROPY=ON "${launcher[@]}" \
  >"$out/cpp-getentropy-configure.log" 2>&1 ||
  { cat "$out/cpp-getentropy-configure.log"; echo "0 1" >"$count"; exit 1; }
cmake --build "$build" -j "$(nproc)" >"$out/cpp-getentropy-build.log" 2>&1 ||
  { tail -50 "$out/cpp-getentropy-build.log"; echo "0 1" >"$count"; exit 1; }

# The source form that was compiled.
form_ok=0
form_bad=0
object=$(find "$build" -name 'entropy.cpp.o' -path '*morvi_core.dir*' | head -1)
symbols=$([ -n "$object" ] && nm -u "$object")
if grep -qw getentropy <<<"$symbols" && ! grep -qw getrandom <<<"$symbols"; then
  echo "entropy source: getentropy"
  form_ok=1
else
  echo "entropy source is not getentropy; undefined symbols of ${object:-<no entropy object>}:"
  echo "$symbols"
  form_bad=1
fi

ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" 2>&1 | tee "$out/cpp-getentropy-ctest.log" | tail -5
summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$out/cpp-getentropy-ctest.log")
if [ -z "$summary" ]; then
  echo "$form_ok $((form_bad + 1))" >"$count"
  exit 1
fi
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
bad=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "$((total - bad + form_ok)) $((bad + form_bad))" >"$count"
[ "$bad" -eq 0 ] && [ "$form_bad" -eq 0 ]
