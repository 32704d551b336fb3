#!/usr/bin/env bash
# Runs every test suite under tools/suites/ (or the ones named) and ends with
# the line "N passed, N failed" over all of them. Exits non-zero if anything
# failed.
#   bash tools/run-tests.sh              all suites
#   bash tools/run-tests.sh cpp r-tests  only these
set -uo pipefail
cd "$(dirname "$0")/.."
out="$PWD/.ci-out"
mkdir -p "$out"
export MAKEFLAGS="${MAKEFLAGS:--j$(nproc)}"

passed=0
failed=0
for suite in tools/suites/*.sh; do
  name=$(basename "$suite" .sh)
  short=${name#*-}
  if [ $# -gt 0 ] && [[ " $* " != *" $short "* ]]; then continue; fi
  echo "=== $short"
  rm -f "$out/$name.count"
  start=$SECONDS
  bash "$suite" "$out"
  status=$?
  if [ -s "$out/$name.count" ]; then
    read -r p f < "$out/$name.count"
  else
    p=0 f=0
  fi
  if [ $status -ne 0 ] && [ "$f" -eq 0 ]; then f=1; fi
  echo "=== $short: $p passed, $f failed ($((SECONDS - start)) s)"
  passed=$((passed + p))
  failed=$((failed + f))
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
