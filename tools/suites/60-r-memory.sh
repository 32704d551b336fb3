#!/usr/bin/env bash
# The R side's memory: tests/memory/routines.R calls every routine on its
# success and failure paths (conversion errors, aborts, and with the fault
# shim preloaded a failing random source and a clock before 1970), twice:
#
#   under valgrind   no memory error and no definitely lost block at all; a
#                    definitely lost block whose stack holds the package's code
#                    is listed on its own. Suppression policy: none are needed
#                    for R 4.2 on Debian 12. An entry may go into
#                    tests/memory/valgrind.supp only for a stack of R or a
#                    system library; an entry naming the package fails the run.
#   under gctorture  a collection at every allocation inside each call, so an
#                    R object that the package leaves unprotected is reused
#                    while the call still needs it and its result goes wrong.
#
# The two passes run at the same time, and the gctorture pass in shards (one
# process per shard, each checking every Nth case; together every case once)
# when there are cores to spare: one shard per core beside valgrind's, at
# most four. Each checked case of each pass counts as a test, and so does
# valgrind's verdict. Uses the installation of 20-r-check when it is newer
# than the sources, else installs the package into a temporary library.
# needs: valgrind
# limit: 5400
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
. tools/suites/common.bash
repo="$PWD"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count="$out/60-r-memory.count"
fail_setup() { echo "$1"; echo "0 1" >"$count"; exit 1; }
command -v valgrind >/dev/null || fail_setup "valgrind not found"

lib=$(installed_morvi "$out" "$work" "$repo") || fail_setup "could not install morvi"

cc=$(R CMD config CC)
$cc -shared -fPIC -O1 -o "$work/faults.so" tests/testthat/shims/faults.c -ldl ||
  fail_setup "could not build the fault shim"

passed=0
failed=0

# tally NAME LOG STATUS: adds the cases of one pass of routines.R. STATUS is
# the script's exit status where it has one of its own (valgrind's replaces it).
tally() {
  local ok bad
  ok=$(grep -c '^ok ' "$2")
  bad=$(grep -c '^FAIL ' "$2")
  if ! grep -qE '^(all cases passed|[0-9]+ cases failed)$' "$2"; then
    bad=$((bad + 1))  # ended early: a crash, or an error outside the cases
  elif [ "$3" -ne 0 ] && [ "$bad" -eq 0 ]; then
    bad=1
  fi
  echo "$1: $ok cases passed, $bad failed (exit $3)"
  if [ "$bad" -ne 0 ]; then grep '^FAIL ' "$2" | head -20; tail -15 "$2"; fi
  passed=$((passed + ok))
  failed=$((failed + bad))
}

# ---- both passes, at the same time -------------------------------------------
supp=()
if [ -f tests/memory/valgrind.supp ]; then
  if grep -qiE 'morvi|wrap__' tests/memory/valgrind.supp; then
    fail_setup "tests/memory/valgrind.supp names the package's own code"
  fi
  supp=(--suppressions="$repo/tests/memory/valgrind.supp")
fi
cores=$(nproc)
shards=$((cores - 1))
[ "$shards" -lt 1 ] && shards=1
[ "$shards" -gt 4 ] && shards=4

vglog="$out/r-memory-valgrind.log"
start=$SECONDS
(
  LD_PRELOAD="$work/faults.so" R_LIBS="$lib" R --vanilla --no-echo \
    -d "valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite --show-leak-kinds=definite --fullpath-after= --num-callers=40 ${supp[*]} --log-file=$vglog" \
    -f tests/memory/routines.R --args --valgrind >"$out/r-memory-valgrind.out" 2>&1
  echo "$? $((SECONDS - start))" >"$work/valgrind.status"
) &
for k in $(seq 1 "$shards"); do
  (
    LD_PRELOAD="$work/faults.so" R_LIBS="$lib" Rscript --vanilla tests/memory/routines.R --gctorture \
      --shard="$k/$shards" >"$out/r-memory-gctorture-$k.out" 2>&1
    echo "$? $((SECONDS - start))" >"$work/gctorture-$k.status"
  ) &
done
wait

# ---- valgrind ------------------------------------------------------------
# A pass whose process was stopped wrote no status.
read -r status seconds <"$work/valgrind.status" || { status=1 seconds="?"; }
echo "valgrind pass: $seconds s (exit $status)"
tally "valgrind" "$out/r-memory-valgrind.out" 0

errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$vglog" | tail -1)
# The loss records that name the package: stack lines up to the blank line.
ours=$(awk '/definitely lost in loss record/ { block = $0; keep = 0; inblock = 1; next }
            inblock && /^==[0-9]+== *$/ { if (keep) print block; inblock = 0; next }
            inblock { block = block "\n" $0; if ($0 ~ /morvi\.so|morvi::|wrap__|\/morvi\/src\//) keep = 1 }' "$vglog")
if [ "$errors" = "0" ] && [ -z "$ours" ]; then
  echo "valgrind: 0 errors, no definitely lost block"
  passed=$((passed + 1))
else
  echo "valgrind: ${errors:-no} errors reported"
  [ -n "$ours" ] && { echo "definitely lost in the package's code:"; echo "$ours" | head -80; }
  grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|Source and|Argument)' -A 12 "$vglog" | head -80
  failed=$((failed + 1))
fi

# ---- gctorture -------------------------------------------------------------
for k in $(seq 1 "$shards"); do
  read -r status seconds <"$work/gctorture-$k.status" || { status=1 seconds="?"; }
  name="gctorture"
  [ "$shards" -gt 1 ] && name="gctorture $k/$shards"
  echo "$name pass: $seconds s"
  tally "$name" "$out/r-memory-gctorture-$k.out" "$status"
done

echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
