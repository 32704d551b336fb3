# How long each exported function takes to answer Ctrl-C in the middle of a
# long call: a child process makes the input, starts the call, gets SIGINT a
# second later; the time from the signal to R's interrupt handler is printed.
# The target is 0.5 s at any size.
#   Rscript bench/interrupt.R [n] [case ...]
args <- commandArgs(TRUE)
n <- if (length(args) >= 1L) as.numeric(args[[1L]]) else 2e7
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "..", "tests", "testthat", "helper-interrupt.R"))
cases <- interrupt_cases(n)
if (length(args) > 1L) cases <- cases[args[-1L]]
cat(sprintf("Ctrl-C latency at n = %.0f (SIGINT 1 s into the call)\n", n))
for (name in names(cases)) {
  result <- interrupt_latency(cases[[name]][[1L]], cases[[name]][[2L]])
  cat(sprintf("%-18s %-30s %-12s %7.3f s\n", name, cases[[name]][[2L]], result$outcome, result$latency))
}
