#!/usr/bin/env bash
# Runs every test suite under tools/suites/ (or the ones named) and ends with
# the line "N passed, N failed" over all of them. Exits non-zero if anything
# failed.
#   bash tools/run-tests.sh              all suites
#   bash tools/run-tests.sh cpp r-tests  only these
# Every suite runs under a time limit of its own, the line "# limit: SECONDS"
# in its file (MORVI_SUITE_LIMIT, when set, overrides them all): a suite that
# hangs is stopped with everything it started and counts as failed, under its
# name, and the run goes on with the next suite.
set -uo pipefail
cd "$(dirname "$0")/.."
out="$PWD/.ci-out"
mkdir -p "$out"
export MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}"

# The limit when a suite names none.
default_limit=2700

passed=0
failed=0
for suite in tools/suites/*.sh; do
  name=$(basename "$suite" .sh)
  short=${name#*-}
  if [ $# -gt 0 ] && [[ " $* " != *" $short "* ]]; then continue; fi
  limit=${MORVI_SUITE_LIMIT:-$(sed -n 's/^# limit: *\([0-9][0-9]*\).*/\1/p' "$suite" | head -1)}
  limit=${limit:-$default_limit}
  echo "=== $short"
  rm -f "$out/$name.count"
  start=$SECONDS
  # timeout runs the suite in a process group of its own and signals the whole
  # group: TERM first (the suites' traps stop their servers), KILL 30 s later.
  timeout --kill-after=30 "$limit" bash "$suite" "$out"
  status=$?
  if [ -s "$out/$name.count" ]; then
    read -r p f < "$out/$name.count"
  else
    p=0 f=0
  fi
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "=== $short: TIMED OUT after $limit s"
    f=$((f + 1))
  fi
  if [ $status -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  echo "=== $short: $p passed, $f failed ($((SECONDS - start)) s)"
  passed=$((passed + p))
  failed=$((failed + f))
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
