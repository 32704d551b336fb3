#!/usr/bin/env Rscript
# Version 7 in the host's order beside the session's own:
#   1. one process, n = 1e6 per call: scope = "host" against scope =
#      "process", both precisions, as text and as a morvi_uuid vector (the
#      form that costs least besides the generator), interleaved;
#   2. keys per second with 1, 4 and 16 processes making keys at once
#      (forked workers, n = 1e6 each, as a morvi_uuid vector), host scope
#      beside process scope: each worker notes the wall time when it starts
#      and ends its call, and the rate is all keys over the span from the
#      first start to the last end (which counts the skew of the forks
#      against the host scope's favour as against the process scope's).
#
#   Rscript bench/host-order.R [--installed]
#
# Writes its section of bench/results.md (between the host-order markers,
# which bench/run.R keeps). Its own state directory keeps it apart from
# other users of the machine's state.
args <- commandArgs(trailingOnly = TRUE)
file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
load_morvi(root, use_installed = "--installed" %in% args)
state <- tempfile("morvi-bench-state")
dir.create(state)
Sys.setenv(MORVI_HOST_STATE_DIR = state)
n <- 1e6

calls <- list(
  "counter, text, process" = quote(uuid_v7(n)),
  "counter, text, host" = quote(uuid_v7(n, scope = "host")),
  "counter, uuid, process" = quote(uuid_v7(n, as = "uuid")),
  "counter, uuid, host" = quote(uuid_v7(n, as = "uuid", scope = "host")),
  "fraction, uuid, process" = quote(uuid_v7(n, as = "uuid", precision = "fraction")),
  "fraction, uuid, host" = quote(uuid_v7(n, as = "uuid", precision = "fraction", scope = "host")))
say("one process, interleaved")
one <- interleave(calls, rounds = 7L)
pairs <- data.frame(task = sub(", process$", "", names(calls)[c(TRUE, FALSE)]),
                    process = time_text(one[c(TRUE, FALSE)] / n), host = time_text(one[c(FALSE, TRUE)] / n),
                    "host / process" = sprintf("%.3f", one[c(FALSE, TRUE)] / one[c(TRUE, FALSE)]),
                    check.names = FALSE)

rate <- function(procs, scope) {
  spans <- parallel::mclapply(seq_len(procs), function(i) {
    start <- Sys.time()
    uuid_v7(n, as = "uuid", scope = scope)
    c(as.numeric(start), as.numeric(Sys.time()))
  }, mc.cores = procs, mc.preschedule = FALSE)
  spans <- do.call(rbind, spans)
  procs * n / (max(spans[, 2]) - min(spans[, 1]))
}
invisible(uuid_v7(1, scope = "host"))  # the mapping, before the workers fork
rounds <- 5L
grid <- expand.grid(procs = c(1L, 4L, 16L), scope = c("process", "host"), stringsAsFactors = FALSE)
rates <- matrix(NA_real_, nrow(grid), rounds)
for (r in seq_len(rounds)) {
  for (i in sample.int(nrow(grid))) rates[i, r] <- rate(grid$procs[[i]], grid$scope[[i]])
  say("contention round", r, "of", rounds)
}
grid$rate <- apply(rates, 1, median)
contended <- data.frame(processes = c(1L, 4L, 16L),
                        "process scope, keys/s" = sprintf("%.3g", grid$rate[grid$scope == "process"]),
                        "host scope, keys/s" = sprintf("%.3g", grid$rate[grid$scope == "host"]),
                        "host / process" = sprintf("%.3f", grid$rate[grid$scope == "host"] / grid$rate[grid$scope == "process"]),
                        check.names = FALSE)

cpu <- sub(".*: ", "", grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1])
section <- c(
  "<!-- host-order:start -->",
  "## Version 7 in the host's order",
  "",
  sprintf("Written by `Rscript bench/host-order.R`, %s, %s, %d cores (shared with other work).",
          format(Sys.Date()), cpu, parallel::detectCores()),
  sprintf("One process: n = %s per call, 7 interleaved rounds, medians.",
          format(n, big.mark = ",", scientific = FALSE)),
  "",
  md_table(pairs),
  "",
  sprintf(paste("Processes at once: each forked worker makes n = %s as a morvi_uuid vector; keys per second",
                "over the span from the first start to the last end; %d rounds in random order, medians."),
          format(n, big.mark = ",", scientific = FALSE), rounds),
  "",
  md_table(contended),
  "<!-- host-order:end -->")

results <- file.path(root, "bench", "results.md")
lines <- readLines(results)
start <- which(lines == "<!-- host-order:start -->")
end <- which(lines == "<!-- host-order:end -->")
lines <- if (length(start) == 1 && length(end) == 1) {
  c(lines[seq_len(start - 1)], section, lines[-seq_len(end)])
} else {
  c(lines, "", section)
}
writeLines(lines, results)
unlink(state, recursive = TRUE)
say("wrote", results)
cat(section, sep = "\n")
