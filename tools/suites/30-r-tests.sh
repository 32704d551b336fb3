#!/usr/bin/env bash
# The testthat suite against the package installed by the check, run from the
# source tree so that the tests that compare with committed files can see them.
# limit: 900
set -uo pipefail
out="$1"
cd "$(dirname "$0")/../.."
lib="$out/morvi.Rcheck"
[ -d "$lib/morvi" ] || { echo "no checked installation in $lib"; exit 1; }
R_LIBS="$lib" NOT_CRAN=true Rscript --vanilla -e '
  library(testthat)
  library(morvi)
  results <- as.data.frame(test_dir("tests/testthat", reporter = "summary",
                                    stop_on_failure = FALSE, package = "morvi", load_package = "installed"))
  failed <- sum(results$failed) + sum(results$error)
  passed <- sum(results$passed)
  cat(passed, failed, "\n", file = file.path(commandArgs(TRUE)[1], "30-r-tests.count"))
  quit(status = if (failed > 0) 1 else 0)
' "$out"
