#!/usr/bin/env bash
# The R side under AddressSanitizer: the package built with -fsanitize=address
# (GCC, as R builds it) and tests/memory/routines.R run by R with the ASan
# runtime and the fault shim preloaded. ASan sees reads that valgrind's pass
# cannot: a load whose value only feeds a prefetch hint is dropped as dead
# code by valgrind's translation, so a read-ahead past the end of a vector
# shows only here. Leak checking is off (R frees much of its memory only at
# exit; the valgrind pass covers the package's leaks). Each checked case
# counts as a test, and so does ASan's verdict.
# limit: 1800
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
repo="$PWD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count="$out/62-r-asan.count"
fail_setup() { echo "$1"; echo "0 1" >"$count"; exit 1; }

cxx=$(R CMD config CXX17 | awk '{print $1}')
asan=$("$cxx" -print-file-name=libasan.so)
[ -f "$asan" ] || fail_setup "no ASan runtime for $cxx"
asan=$(readlink -f "$asan")

# The package's sources, without objects of another build, built with ASan.
mkdir -p "$work/tree" "$work/lib"
cp -r DESCRIPTION NAMESPACE R src "$work/tree/"
find "$work/tree/src" \( -name '*.o' -o -name '*.so' -o -name '*.dll' \) -delete
cat >"$work/Makevars" <<'MAKEVARS'
CXX17FLAGS = -g -O1 -fsanitize=address -fno-omit-frame-pointer -DMORVI_DEBUG_REGIONS
LDFLAGS = -fsanitize=address
MAKEVARS
echo "installing morvi built with AddressSanitizer"
R_MAKEVARS_USER="$work/Makevars" R CMD INSTALL --no-test-load -l "$work/lib" "$work/tree" \
  >"$work/install.log" 2>&1 || { tail -30 "$work/install.log"; fail_setup "could not install morvi"; }

cc=$(R CMD config CC)
$cc -shared -fPIC -O1 -o "$work/faults.so" tests/testthat/shims/faults.c -ldl ||
  fail_setup "could not build the fault shim"

# --valgrind leaves out the one case that needs a real operator new failing
# with std::bad_alloc on a huge request, which ASan's allocator reports instead.
start=$SECONDS
LD_PRELOAD="$asan $work/faults.so" ASAN_OPTIONS="detect_leaks=0:halt_on_error=1" \
  R_LIBS="$work/lib" R --vanilla --no-echo -f tests/memory/routines.R --args --valgrind \
  >"$out/r-asan.out" 2>&1
status=$?
echo "ASan pass: $((SECONDS - start)) s (exit $status)"

passed=$(grep -c '^ok ' "$out/r-asan.out")
failed=$(grep -c '^FAIL ' "$out/r-asan.out")
if ! grep -qE '^(all cases passed|[0-9]+ cases failed)$' "$out/r-asan.out"; then
  failed=$((failed + 1))  # ended early: an ASan report, a crash, or an error outside the cases
fi
echo "ASan: $passed cases passed, $failed failed"
[ "$failed" -ne 0 ] && { grep '^FAIL ' "$out/r-asan.out" | head -20; tail -15 "$out/r-asan.out"; }
if grep -q 'ERROR: AddressSanitizer' "$out/r-asan.out"; then
  echo "ASan reported:"
  sed -n '/ERROR: AddressSanitizer/,$p' "$out/r-asan.out" | head -40
  failed=$((failed + 1))
else
  echo "ASan: no report"
  passed=$((passed + 1))
fi

echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
