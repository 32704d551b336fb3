# Random arguments over every exported function of the installed package:
#   Rscript tools/fuzz-exports.R [cases] [seed]
# Prints each distinct fault (a call whose outcome is neither a result nor a
# morvi_error with the function's own call) and the number of cases run.
args <- commandArgs(TRUE)
cases <- if (length(args) >= 1L) as.integer(args[[1L]]) else 20000L
seed <- if (length(args) >= 2L) as.integer(args[[2L]]) else 1L
library(morvi)
here <- file.path(dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))),
                  "..", "tests", "testthat")
test_path <- function(...) file.path(here, ...)
source(test_path("helper-child.R"))
source(test_path("helper-fuzz.R"))
elapsed <- system.time(faults <- fuzz_exports(cases, seed))[["elapsed"]]
key <- paste(sub("^case [0-9]+: ", "", names(faults)), substr(faults, 1L, 60L))
shown <- !duplicated(key)
if (any(shown)) writeLines(paste0(names(faults)[shown], ": ", faults[shown]))
cat(sprintf("%d cases (seed %d) in %.1f s: %d faults\n", cases, seed, elapsed, length(faults)))
