#!/usr/bin/env bash
# The Windows forms of the core, cross-built with MinGW-w64 and run under Wine:
#   1. the core and its GoogleTest binary (GoogleTest from Debian's sources,
#      built with the same toolchain), linked statically;
#   2. the binary's imports: the random source and wall clock are
#      BCryptGenRandom (bcrypt.dll), SystemFunction036 (advapi32.dll) and
#      GetSystemTimePreciseAsFileTime (kernel32.dll), and no MinGW runtime DLL
#      is needed;
#   3. every GoogleTest test, run once under wine64 in a throwaway prefix;
#   4. a compile-only check of every object that src/Makevars.objects lists,
#      src/host and src/morvi.cpp included, and that the list names every
#      source file under src/.
# Each GoogleTest test counts once; checks 2 and the list check count once
# each, and every compiled source file once.
# needs: g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64
# limit: 2700
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
root="$PWD"
count="$out/70-windows.count"
build="$out/windows-build"
triple=x86_64-w64-mingw32
cxx=$triple-g++-posix

passed=0
failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
finish() {
  echo "$passed $failed" >"$count"
  [ "$failed" -eq 0 ]
  exit
}

wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
command -v "$cxx" >/dev/null || { fail "$cxx not found"; finish; }
[ -x "$wine" ] || { fail "wine64 not found"; finish; }

# ---- 1. cross build
exe="$build/morvi_core_tests.exe"
rm -f "$exe"  # a failed build must not leave an earlier binary to run
if ! cmake -S tests/cpp -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/tests/cpp/toolchains/mingw-w64.cmake" \
  >"$out/windows-configure.log" 2>&1; then
  tail -30 "$out/windows-configure.log"
  fail "configure"
elif ! cmake --build "$build" -j "$(nproc)" >"$out/windows-build.log" 2>&1; then
  tail -50 "$out/windows-build.log"
  fail "cross build"
fi

if [ -f "$exe" ]; then
  # ---- 2. imports: "DLL Name: X" opens each DLL's list of imported names.
  imports=$($triple-objdump -p "$exe" |
    awk '/DLL Name:/ { dll = tolower($3) } dll && NF == 3 && $1 ~ /^[0-9a-f]+$/ { print dll, $3 }')
  missing=""
  for want in "bcrypt.dll BCryptGenRandom" "advapi32.dll SystemFunction036" \
    "kernel32.dll GetSystemTimePreciseAsFileTime"; do
    grep -qx "$want" <<<"$imports" || missing+=" [$want]"
  done
  runtime=$(awk '{ print $1 }' <<<"$imports" | sort -u | grep -E '^lib(stdc\+\+|gcc|winpthread)')
  if [ -z "$missing" ] && [ -z "$runtime" ]; then
    echo "imports: BCryptGenRandom, SystemFunction036, GetSystemTimePreciseAsFileTime; no MinGW DLL"
    pass
  else
    fail "imports: missing${missing:- nothing}; MinGW runtime DLLs: ${runtime:-none}"
  fi

  # ---- 3. the tests under Wine, in a prefix of their own. The overrides keep
  # the prefix setup from offering to install .NET and HTML runtimes.
  prefix=$(mktemp -d)
  log="$out/windows-gtest.log"
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 300 "$wine" "$exe" >"$log.raw" 2>&1
  status=$?
  WINEPREFIX="$prefix" "$wineserver" -k 2>/dev/null
  WINEPREFIX="$prefix" "$wineserver" -w 2>/dev/null
  rm -rf "$prefix"
  tr -d '\r' <"$log.raw" >"$log"
  started=$(grep -c '^\[ RUN      \]' "$log")
  ok=$(grep -c '^\[       OK \]' "$log")
  reported=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\.$/\1/p' "$log")
  # Every test that started and did not pass failed, whether it reported its
  # failure or was cut short.
  bad=$((started - ok))
  echo "under Wine: $ok passed, $bad failed (exit $status, summary: ${reported:-none} passed)"
  if [ "$bad" -ne 0 ]; then
    grep -E '^\[  FAILED  \]|Failure$' "$log" | head -20
  elif [ "$status" -ne 0 ] || [ "$started" -eq 0 ] || [ "$reported" != "$ok" ]; then
    tail -20 "$log"
    bad=1
  fi
  passed=$((passed + ok))
  failed=$((failed + bad))
fi

# ---- 4. compile-only check of the package sources for Windows
# Compiles every object of src/Makevars.objects with the MinGW-w64 compiler, as R
# builds a package (-std=gnu++17 -O2, src/ on the include path), with warnings
# as errors. R's headers are Debian's: apart from Rconfig.h they are the same
# on every platform, and their Windows branches key on _WIN32, which this
# compiler defines itself (R's data symbols are then declared dllimport, as R
# for Windows declares them).
# It proves that every file is valid C++17 for the 64-bit Windows target
# (32-bit long, the Windows branches of the core, MinGW's standard library and
# thread support) against the R API as declared, and that src/Makevars.objects lists
# every source file. It does not link against R.dll, does not use the
# Rconfig.h that R for Windows generates (visibility attributes and alloca
# come from Linux here) and runs nothing: the package's behaviour on Windows
# is checked only through the core above.
objects=$(sed -n '/^MORVI_OBJECTS *=/,/^[[:space:]]*$/p' src/Makevars.objects | sed 's/^MORVI_OBJECTS *=//; s/\\//g' | xargs -n1 | sort)
sources=$(cd src && find . -name '*.cpp' | sed 's|^\./||; s|\.cpp$|.o|' | sort)
if [ -n "$objects" ] && [ "$objects" = "$sources" ]; then
  pass
else
  fail "src/Makevars.objects OBJECTS differ from the sources under src/:"
  diff <(echo "$objects") <(echo "$sources")
fi
compiled="$out/windows-compile"
rm -rf "$compiled"
pids=()
names=()
for object in $objects; do
  mkdir -p "$compiled/$(dirname "$object")"
  (cd src && "$cxx" -std=gnu++17 -O2 -Wall -Wpedantic -Werror -I. -isystem /usr/share/R/include \
    -c "${object%.o}.cpp" -o "$compiled/$object") >"$compiled/$object.log" 2>&1 &
  pids+=($!)
  names+=("$object")
  # At most nproc compilers at a time.
  if [ ${#pids[@]} -ge "$(nproc)" ]; then
    wait "${pids[0]}" && pass || { fail "compile ${names[0]%.o}.cpp"; head -30 "$compiled/${names[0]}.log"; }
    pids=("${pids[@]:1}")
    names=("${names[@]:1}")
  fi
done
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" && pass || { fail "compile ${names[$i]%.o}.cpp"; head -30 "$compiled/${names[$i]}.log"; }
done
echo "compile-only for Windows: $(wc -w <<<"$objects") sources"

finish
