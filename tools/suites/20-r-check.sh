#!/usr/bin/env bash
# R CMD build, then R CMD check --as-cran on the tarball, offline. Fails on any
# ERROR or WARNING, and on any NOTE other than those a fresh, unpublished
# package gets from CRAN's incoming checks. Leaves the checked installation in
# OUTDIR/morvi.Rcheck for the R test suites, and there the check's run of the
# testthat suite (tests/testthat.Rout), which 30-r-tests tallies.
# needs: tidy qpdf r-cran-pillar
# limit: 2700
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
repo="$PWD"
rm -rf "$out/morvi.Rcheck" "$out"/morvi_*.tar.gz
(cd "$out" && R CMD build --no-manual "$repo" >build.log 2>&1) || { cat "$out/build.log"; exit 1; }
tarball=$(ls "$out"/morvi_*.tar.gz)
(cd "$out" && _R_CHECK_CRAN_INCOMING_REMOTE_=false _R_CHECK_FUTURE_FILE_TIMESTAMPS_=false \
  _R_CHECK_SYSTEM_CLOCK_=0 NOT_CRAN=true R CMD check --as-cran --no-manual "$tarball" >check.log 2>&1)
status=$?
grep -E '^\* (checking|using)|ERROR|WARNING|NOTE' "$out/check.log" | grep -E 'ERROR|WARNING|NOTE|Status' || true
tail -3 "$out/check.log"
# A NOTE of ours: any but the incoming-feasibility one that every new package
# gets.
ours=$(grep -E '^\* .*\.\.\. NOTE' "$out/check.log" | grep -v 'CRAN incoming feasibility')
if [ $status -ne 0 ] || grep -qE '^\* .*\.\.\. (ERROR|WARNING)' "$out/check.log" || [ -n "$ours" ]; then
  sed -n '/\.\.\. \(ERROR\|WARNING\|NOTE\)/,/^\*/p' "$out/check.log" | head -60
  echo "0 1" >"$out/20-r-check.count"
  exit 1
fi
echo "1 0" >"$out/20-r-check.count"
