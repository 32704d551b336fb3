#!/usr/bin/env bash
# The testthat suite against the package installed by the check. R CMD check
# (20-r-check) has already run the whole suite once, in its own environment,
# against that installation; this suite takes that run's tally from
# OUTDIR/morvi.Rcheck/tests/testthat.Rout (.Rout.fail when it failed) rather
# than running the suite a second time. What the check cannot run are the
# tests that compare with committed files of the source tree (they skip with
# "not run from the source tree"): the files that hold such tests run here from
# the source tree, and once more from a copy outside it, as the check saw them;
# the tests that pass or fail only in the source tree are added to the tally.
# limit: 2700
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
lib="$out/morvi.Rcheck"
count="$out/30-r-tests.count"
[ -d "$lib/morvi" ] || { echo "no checked installation in $lib"; echo "0 1" >"$count"; exit 1; }

# ---- the check's run ---------------------------------------------------------
rout="$lib/tests/testthat.Rout"
[ -f "$rout.fail" ] && rout="$rout.fail"
tally=$(grep -E '^\[ FAIL [0-9]+ \| WARN [0-9]+ \| SKIP [0-9]+ \| PASS [0-9]+ \]$' "$rout" 2>/dev/null | tail -1)
if [ -z "$tally" ]; then
  echo "the check's test run left no tally in $rout (run r-check first)"
  [ -f "$rout" ] && tail -30 "$rout"
  echo "0 1" >"$count"
  exit 1
fi
read -r check_failed check_passed < <(sed -E 's/^\[ FAIL ([0-9]+) .* PASS ([0-9]+) \]$/\1 \2/' <<<"$tally")
echo "R CMD check's run of the suite: $tally"
if [ "$check_failed" -ne 0 ] || [ "$rout" = "$lib/tests/testthat.Rout.fail" ]; then
  sed -n '/══ Failed/,/^\[ FAIL/p' "$rout" | head -80
  [ "$check_failed" -eq 0 ] && check_failed=1  # the run ended in an error outside the tests
fi

# ---- the tests that only the source tree can run ------------------------------------
files=$(grep -l 'not run from the source tree' tests/testthat/test-*.R | xargs -n1 basename | tr '\n' ' ')
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/tests"
cp -r tests/testthat "$copy/tests/"
R_LIBS="$lib" NOT_CRAN=true Rscript --vanilla -e '
  library(testthat)
  library(morvi)
  args <- commandArgs(TRUE)
  files <- strsplit(args[3], " ", fixed = TRUE)[[1]]
  run <- function(dir) {
    results <- lapply(files, function(f)
      as.data.frame(test_file(file.path(dir, f), reporter = "silent", package = "morvi",
                              load_package = "installed")))
    do.call(rbind, results)
  }
  inside <- run("tests/testthat")
  outside <- run(file.path(args[2], "tests", "testthat"))
  key <- function(r) paste(r$file, r$test, sep = ": ")
  skipped_outside <- key(outside)[outside$skipped]
  only <- inside[key(inside) %in% skipped_outside & !inside$skipped, ]
  failed <- sum(only$failed) + sum(only$error)
  passed <- sum(only$passed)
  for (i in seq_len(nrow(only))) {
    bad <- only$failed[i] + only$error[i] > 0
    cat(if (bad) "FAILED" else "ok", "from the source tree:", key(only)[i], "\n")
    for (e in only$result[[i]]) {
      if (inherits(e, c("expectation_failure", "expectation_error"))) cat(conditionMessage(e), "\n")
    }
  }
  cat(passed, failed, "\n", file = file.path(args[1], "source-tree-tests.count"))
' "$out" "$copy" "$files"
status=$?
if [ $status -ne 0 ] || [ ! -s "$out/source-tree-tests.count" ]; then
  echo "the source tree's tests did not run (exit $status)"
  echo "$check_passed $((check_failed + 1))" >"$count"
  exit 1
fi
read -r tree_passed tree_failed <"$out/source-tree-tests.count"
rm -f "$out/source-tree-tests.count"
passed=$((check_passed + tree_passed))
failed=$((check_failed + tree_failed))
echo "from the source tree: $tree_passed passed, $tree_failed failed"
echo "$passed $failed" >"$count"
[ "$failed" -eq 0 ]
