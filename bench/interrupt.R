# How long each exported function takes to answer Ctrl-C in the middle of a
# long call: a child process makes the input, starts the call, gets SIGINT a
# second later from this process; the time from the signal to R's interrupt
# handler in the child is printed. The target is 0.5 s at any size. A call
# that ends before the signal comes prints "finished": run it at a larger n.
# Prints figures and asserts nothing (tests/testthat/test-interrupts.R tests
# that every call answers, from a signal sent inside it).
#   Rscript bench/interrupt.R [n] [case ...]
args <- commandArgs(TRUE)
n <- if (length(args) >= 1L) as.numeric(args[[1L]]) else 2e7
here <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE)))
source(file.path(here, "..", "tests", "testthat", "helper-interrupt.R"))

# Runs one case; returns the seconds from SIGINT to the handler (NA when the
# interrupt was not seen within `patience` seconds), and how it ended.
interrupt_latency <- function(setup, call, delay = 1, patience = 60,
                              libs = paste(.libPaths(), collapse = .Platform$path.sep)) {
  script <- tempfile(fileext = ".R")
  ready <- tempfile()
  out <- tempfile()
  writeLines(c(
    "library(morvi)", setup,
    sprintf("writeLines('ready', %s)", deparse(ready)),
    sprintf("r <- tryCatch({ %s; 'finished' }, interrupt = function(i) 'interrupted')", call),
    "cat('done', r, sprintf('%.6f', as.numeric(Sys.time())), '\\n')"
  ), script)
  pid_file <- tempfile()
  system2("bash", c("-c", shQuote(sprintf("echo $$ > %s; exec %s --vanilla %s > %s 2>&1",
                                          pid_file, file.path(R.home("bin"), "Rscript"), script, out))),
          env = paste0("R_LIBS=", libs), wait = FALSE)
  deadline <- Sys.time() + 300
  while (!file.exists(ready) && Sys.time() < deadline) Sys.sleep(0.02)
  pid <- as.integer(readLines(pid_file))
  on.exit(tools::pskill(pid, tools::SIGKILL), add = TRUE)
  if (!file.exists(ready)) return(list(latency = NA_real_, outcome = "no start"))
  Sys.sleep(delay)
  signalled <- as.numeric(Sys.time())
  tools::pskill(pid, tools::SIGINT)
  done <- character()
  while (length(done) == 0L && as.numeric(Sys.time()) - signalled < patience) {
    Sys.sleep(0.005)
    done <- grep("^done ", readLines(out, warn = FALSE), value = TRUE)
  }
  if (length(done) == 0L) return(list(latency = NA_real_, outcome = "still running"))
  fields <- strsplit(done, " ", fixed = TRUE)[[1L]]
  list(latency = as.numeric(fields[[3L]]) - signalled, outcome = fields[[2L]])
}

cases <- interrupt_cases(n)
# The core generator at the size of test-fixed-limits.R's interrupted call.
cases$uuid_core_v4 <- list("", "morvi:::uuid_core_v4(1e9, FALSE)")
if (length(args) > 1L) cases <- cases[args[-1L]]
cat(sprintf("Ctrl-C latency at n = %.0f (SIGINT 1 s into the call)\n", n))
for (name in names(cases)) {
  result <- interrupt_latency(cases[[name]][[1L]], cases[[name]][[2L]])
  cat(sprintf("%-18s %-34s %-12s %7.3f s\n", name, cases[[name]][[2L]], result$outcome, result$latency))
}
