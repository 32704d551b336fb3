#!/usr/bin/env bash
# Inspection within a bounded address space: uuid_validate() over 5e7 texts in
# a child R process under `ulimit -v 2000000` (2 GB). The texts are 1000
# distinct UUIDs repeated, with one invalid text and one NA placed in them, so
# R holds 400 MB of string pointers and the answer 200 MB; an inspector that
# copied every string into native memory first would need over 2 GB more. The
# peer uuid::UUIDvalidate() runs under the same limit, when installed, to show
# that the limit leaves room for R itself. A slow suite: about a minute.
# Uses the installation of 20-r-check when it is newer than the sources, else
# installs the package into a temporary library.
# limit: 1800
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
repo="$PWD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count="$out/85-limits.count"
fail_setup() { echo "$1"; echo "0 1" >"$count"; exit 1; }

lib=$(installed_morvi "$out" "$work" "$repo") || fail_setup "could not install morvi"

passed=0
failed=0

# run NAME CALL: evaluates CALL on the texts `y` in a child under the limit and
# checks the answer: FALSE for the invalid text, NA for NA, TRUE elsewhere.
run() {
  local name="$1" call="$2" start=$SECONDS
  (ulimit -v 2000000 && R_LIBS="$lib" Rscript --vanilla -e "
    n <- 5e7
    y <- rep(morvi::uuid_v4(1000), length.out = n)
    y[c(17, n)] <- c('not-a-uuid', NA)
    ok <- $call
    good <- is.logical(ok) && length(ok) == n && identical(ok[c(17, n)], c(FALSE, NA)) &&
      sum(ok, na.rm = TRUE) == n - 2
    status <- readLines('/proc/self/status')
    cat(grep('^Vm(Peak|HWM):', status, value = TRUE), sep = '\n')
    if (!good) stop('wrong answer')
  ") >"$work/$name.log" 2>&1
  local status=$?
  sed 's/^/  /' "$work/$name.log" | tail -8
  if [ $status -eq 0 ]; then
    echo "ok $name ($((SECONDS - start)) s)"
    passed=$((passed + 1))
  else
    echo "FAIL $name ($((SECONDS - start)) s)"
    failed=$((failed + 1))
  fi
}

if R_LIBS="$lib" Rscript --vanilla -e 'quit(status = !requireNamespace("uuid", quietly = TRUE))'; then
  run "uuid::UUIDvalidate under 2 GB" "uuid::UUIDvalidate(y)"
fi
run "uuid_validate under 2 GB" "morvi::uuid_validate(y)"

echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
