#!/usr/bin/env Rscript
# Before and after time control: the exported generators called without the
# new arguments (time =, precision =, a seeded scope), timed in the version
# before them and in the working tree, and the new paths beside them.
#
#   Rscript bench/time-control.R [REF]   REF: the version before (default:
#                                        the merge base with main)
#
# Each version is built into its own library and timed in child processes,
# alternately, in a fresh random order per round; each child times every call
# interleaved (bench/common.R). Writes its section of bench/results.md
# (between the time-control markers, which bench/run.R keeps).

args <- commandArgs(trailingOnly = TRUE)
file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
ref <- if (length(args)) args[[1]] else
  system2("git", c("-C", shQuote(root), "merge-base", "HEAD", "main"), stdout = TRUE)
n <- 1e6
rounds <- 6L

build <- function(label, fill) {
  tree <- file.path(tempfile(paste0("morvi-", label, "-")), "morvi")
  dir.create(tree, recursive = TRUE)
  fill(tree)
  unlink(list.files(file.path(tree, "src"), pattern = "[.](o|so|dll)$", recursive = TRUE, full.names = TRUE))
  lib <- file.path(dirname(tree), "lib")
  dir.create(lib)
  Sys.setenv(MAKEFLAGS = paste0("-j", max(1L, parallel::detectCores())))
  log <- system2(file.path(R.home("bin"), "R"), c("CMD", "INSTALL", "--no-test-load", "-l", shQuote(lib),
                                                  shQuote(tree)), stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(log, "status"))) stop("R CMD INSTALL failed:\n", paste(log, collapse = "\n"))
  say("built", label, "into", lib)
  lib
}
libs <- c(
  before = build("before", function(tree) {
    archive <- tempfile(fileext = ".tar")
    system2("git", c("-C", shQuote(root), "archive", "-o", shQuote(archive), ref, "DESCRIPTION", "NAMESPACE", "R", "src"))
    utils::untar(archive, exdir = tree)
  }),
  after = build("after", function(tree) {
    invisible(file.copy(file.path(root, c("DESCRIPTION", "NAMESPACE", "R", "src")), tree, recursive = TRUE))
  }))

# The calls: the same in both versions, then the new paths (after only).
same <- c(
  "v4 text" = "uuid_v4(n)", "v4 raw" = "uuid_v4(n, as_raw = TRUE)",
  "v7 text" = "uuid_v7(n)", "v7 raw" = "uuid_v7(n, as_raw = TRUE)", "v7 uuid" = "uuid_v7(n, as = 'uuid')",
  "v6 text" = "uuid_v6(n)", "v1 text" = "uuid_v1(n)", "v7 at times" = "uuid_v7(time = times)")
new <- c(
  "v7 fraction text" = "uuid_v7(n, precision = 'fraction')",
  "v7 fraction at times" = "uuid_v7(time = times, precision = 'fraction')",
  "v6 at times" = "uuid_v6(time = times)", "v1 at times" = "uuid_v1(time = times)",
  "v4 text, seeded" = "with_uuid_seed(1, uuid_v4(n))")

child <- function(lib, calls) {
  out <- tempfile(fileext = ".rds")
  script <- tempfile(fileext = ".R")
  writeLines(c(
    sprintf("source(%s)", deparse(file.path(root, "bench", "common.R"))),
    sprintf("suppressMessages(load_morvi(NULL, lib = %s))", deparse(lib)),
    sprintf("n <- %d; times <- 1.7e9 + seq_len(n) / 1e4", n),
    sprintf("calls <- lapply(%s, str2lang)", paste(deparse(calls), collapse = "")),
    sprintf("saveRDS(interleave(calls, rounds = 3L), %s)", deparse(out))), script)
  status <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)))
  if (status != 0) stop("the benchmark child failed")
  readRDS(out)
}

runs <- list(before = list(), after = list())
for (r in seq_len(rounds)) {
  for (version in sample(names(libs))) {
    calls <- if (version == "after") c(same, new) else same
    runs[[version]][[r]] <- child(libs[[version]], calls)
  }
  say("round", r, "of", rounds)
}
median_of <- function(version, task) median(vapply(runs[[version]], function(m) m[[task]], 0))
before <- vapply(names(same), function(t) median_of("before", t), 0)
after <- vapply(names(c(same, new)), function(t) median_of("after", t), 0)

cpu <- sub(".*: ", "", grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1])
section <- c(
  "<!-- time-control:start -->",
  "## Before and after time control",
  "",
  sprintf("Written by `Rscript bench/time-control.R`, %s, %s; before: `%s`, after: the working tree.",
          format(Sys.Date()), cpu, substr(ref, 1, 12)),
  sprintf(paste("n = %s per call; %d rounds, each a child process per version in random order that",
                "times every call interleaved, 3 times; medians over rounds. Path of the random draws: %s."),
          format(n, big.mark = ",", scientific = FALSE), rounds, system2(file.path(R.home("bin"), "Rscript"),
            c("-e", shQuote(sprintf("library(morvi, lib.loc = %s); cat(uuid_random_source())", deparse(libs[["after"]])))),
            stdout = TRUE)),
  "",
  md_table(data.frame(
    task = names(c(same, new)), call = unname(c(same, new)),
    "before, per UUID" = time_text(c(before, rep(NA, length(new))) / n),
    "after, per UUID" = time_text(after / n),
    "after / before" = c(sprintf("%.3f", after[names(same)] / before), rep("", length(new))),
    check.names = FALSE)),
  "<!-- time-control:end -->")

results <- file.path(root, "bench", "results.md")
lines <- readLines(results)
start <- which(lines == "<!-- time-control:start -->")
end <- which(lines == "<!-- time-control:end -->")
lines <- if (length(start) == 1 && length(end) == 1) {
  c(lines[seq_len(start - 1)], section, lines[-seq_len(end)])
} else {
  c(lines, "", section)
}
writeLines(lines, results)
say("wrote", results)
cat(section, sep = "\n")
