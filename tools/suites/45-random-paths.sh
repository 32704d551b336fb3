#!/usr/bin/env bash
# Both paths of the Linux random source, and the proof that the fast one
# makes no system call per draw.
#
#   1. The C++ random-source tests (distinct draws across threads, across
#      fork with live threads, the path taken) three times: on the default
#      path, with MORVI_RANDOM=syscall, and under valgrind, which hides the
#      vDSO from the process so that the fallback to getrandom(2) runs (and
#      must be clean: any valgrind error fails the run).
#   2. strace counts the 16-byte getrandom system calls (those of version 4
#      draws; the C library's and the vDSO's own calls have other lengths)
#      of an R process making 1e5 version 4 UUIDs: none on the vDSO path,
#      1e5 with MORVI_RANDOM=syscall.
#
# The vDSO expectations apply where the kernel exports getrandom in its vDSO
# (Linux 6.11+ on x86_64, 6.12+ on aarch64); elsewhere the default path must
# be the system call and the strace check of the fast path is skipped (and
# says so). Each GoogleTest test counts once per run, each strace check once.
# needs: strace valgrind ccache
# limit: 1800
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
repo="$PWD"
count="$out/45-random-paths.count"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail_setup() { echo "$1"; echo "0 1" >"$count"; exit 1; }

passed=0
failed=0

release=$(uname -r)
major=${release%%.*}
minor=${release#*.}
minor=${minor%%[!0-9]*}
case "$(uname -m)" in
  x86_64) since=11 ;;
  aarch64) since=12 ;;
  *) since=999 ;;
esac
if [ "$major" -gt 6 ] || { [ "$major" -eq 6 ] && [ "$minor" -ge "$since" ]; }; then
  default=vdso
else
  default=getrandom
fi
echo "kernel $release on $(uname -m): the default path should be $default"

# ---- 1. the C++ tests on each path
# The build of 10-cpp, configured alike so that nothing is rebuilt.
use_ccache "$out"
build="$out/cpp-build"
cmake -S tests/cpp -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >"$out/random-paths-configure.log" 2>&1 ||
  { tail -30 "$out/random-paths-configure.log"; fail_setup "could not configure the C++ tests"; }
cmake --build "$build" -j "$(nproc)" --target morvi_core_tests >"$out/random-paths-build.log" 2>&1 ||
  { tail -50 "$out/random-paths-build.log"; fail_setup "could not build the C++ tests"; }
filter='OsRandom*:ElfSymbols.FindsClockGettimeInTheLiveVdso'

# run NAME EXPECTED [COMMAND PREFIX...]: runs the filtered tests once.
run() {
  local name="$1" expected="$2"
  shift 2
  local log="$out/random-paths-$name.log"
  MORVI_EXPECT_RANDOM_SOURCE="$expected" "$@" "$build/morvi_core_tests" --gtest_filter="$filter" \
    >"$log" 2>&1
  local status=$?
  local ok bad
  ok=$(grep -c '^\[       OK \]' "$log")
  bad=$(grep -cE '^\[  FAILED  \] .* \([0-9]+ ms\)$' "$log")
  if [ "$status" -ne 0 ] && [ "$bad" -eq 0 ]; then bad=1; fi
  echo "$name: $ok passed, $bad failed (exit $status)"
  [ "$bad" -ne 0 ] && tail -40 "$log"
  passed=$((passed + ok))
  failed=$((failed + bad))
}
run default "$default"
MORVI_RANDOM=syscall run syscall getrandom
run valgrind getrandom valgrind -q --error-exitcode=1 --child-silent-after-fork=yes

# ---- 2. strace
lib=$(installed_morvi "$out" "$work" "$repo") || fail_setup "could not install morvi"

# calls [ENV...]: the 16-byte getrandom system calls of an R process that makes
# 1e5 version 4 UUIDs, its threads and children included; -1 if it failed.
calls() {
  env R_LIBS="$lib" "$@" strace -f -e trace=getrandom -s 0 -o "$work/strace.txt" \
    Rscript --vanilla -e "library(morvi); invisible(uuid_v4(1e5))" >/dev/null 2>&1 || { echo -1; return; }
  grep -c 'getrandom("".*, 16, 0) *= 16$' "$work/strace.txt"
}

if ! command -v strace >/dev/null; then
  echo "strace not found"
  failed=$((failed + 1))
else
  forced=$(calls MORVI_RANDOM=syscall)
  if [ "$forced" -eq 100000 ]; then
    echo "strace, system call forced: $forced getrandom(16) calls for 1e5 UUIDs"
    passed=$((passed + 1))
  else
    echo "FAILED strace, system call forced: $forced getrandom(16) calls for 1e5 UUIDs"
    failed=$((failed + 1))
  fi
  if [ "$default" = vdso ]; then
    fast=$(calls)
    if [ "$fast" -eq 0 ]; then
      echo "strace, vDSO path: $fast getrandom(16) calls for 1e5 UUIDs"
      passed=$((passed + 1))
    else
      echo "FAILED strace, vDSO path: $fast getrandom(16) calls for 1e5 UUIDs"
      failed=$((failed + 1))
    fi
  else
    echo "strace, vDSO path: skipped, this kernel has no getrandom in its vDSO"
  fi
fi

echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
