# The host's version 7 order through the installed package, at the size the
# testthat suite leaves out (tools/suites/87-host-order.sh runs it):
#   - 16 forked R workers make 1e5 UUIDs each at once, the precisions mixed;
#   - 4 separate R sessions make 1e5 each at once;
#   - 4 sessions pass the turn 20000 times (tests/testthat/helper-host.R).
# All of them use a state of their own in the given directory. Prints
# "ok <check>" or "not ok <check>: ..." per check.
#
#   Rscript tests/host/workers.R WORKDIR
suppressMessages(library(morvi))
work <- commandArgs(TRUE)[[1]]
source("tests/testthat/helper-child.R")
source("tests/testthat/helper-host.R")
state <- file.path(work, "state")
dir.create(state, recursive = TRUE, showWarnings = FALSE)
Sys.setenv(MORVI_HOST_STATE_DIR = state)

report <- function(name, ok, detail = "") {
  cat(if (isTRUE(ok)) "ok " else "not ok ", name, if (!isTRUE(ok)) paste0(": ", detail), "\n", sep = "")
}
# Per process rising, all distinct, and all between the keys made before and after.
check_keys <- function(name, made, before, after) {
  keys <- unlist(made)
  report(paste(name, ": each process's keys rise"), all(vapply(made, function(k) !is.unsorted(k, strictly = TRUE), TRUE)))
  report(paste(name, ": all distinct"), !anyDuplicated(keys), paste(sum(duplicated(keys)), "duplicates"))
  report(paste(name, ": all after the key before and before the key after"), all(keys > before & keys < after))
}

per <- 1e5
before <- uuid_v7(1, scope = "host")
made <- parallel::mclapply(1:16, function(i) {
  unlist(lapply(1:10, function(j) uuid_v7(per / 10, scope = "host", precision = c("counter", "fraction")[(i + j) %% 2 + 1])))
}, mc.cores = 16, mc.preschedule = FALSE)
after <- uuid_v7(1, scope = "host")
report("16 forked workers ran", all(vapply(made, is.character, TRUE)) && length(unlist(made)) == 16 * per)
check_keys("16 forked workers", made, before, after)

before <- uuid_v7(1, scope = "host")
files <- file.path(work, paste0("session", 1:4, ".rds"))
status <- parallel::mclapply(1:4, function(i) {
  run_child(sprintf("saveRDS(uuid_v7(%d, scope = 'host', precision = '%s'), %s)", per,
                    c("counter", "fraction")[i %% 2 + 1], deparse(files[[i]])),
            env = paste0("MORVI_HOST_STATE_DIR=", state))$status
}, mc.cores = 4, mc.preschedule = FALSE)
after <- uuid_v7(1, scope = "host")
report("4 sessions ran", identical(unlist(status), rep(0L, 4)), paste(unlist(status), collapse = " "))
check_keys("4 sessions", lapply(files, readRDS), before, after)

for (precision in c("counter", "fraction")) {
  ring <- host_ring(4, 20000, "host", precision, env = paste0("MORVI_HOST_STATE_DIR=", state))
  report(paste("ring of 4 sessions, 20000 turns,", precision, ": every key above the one before"),
         ring$faults == 0L, paste(ring$faults, "faults"))
}
