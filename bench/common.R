# Helpers shared by the benchmark scripts in bench/: loading the package
# under test, interleaved timing and the markdown of the reports.

say <- function(...) cat(format(Sys.time(), "%H:%M:%S"), ..., "\n")

# Attaches morvi: from the library `lib` when given, else the installed
# package, or the working tree at `root` built into a temporary library (the
# default, so that a benchmark measures the code beside it).
load_morvi <- function(root, use_installed = FALSE, lib = NULL) {
  if (!is.null(lib)) {
    library(morvi, lib.loc = lib)
    return(invisible(lib))
  }
  if (use_installed) {
    library(morvi)
    say("morvi: installed at", find.package("morvi"))
    return(invisible())
  }
  work <- tempfile("morvi-bench-")
  tree <- file.path(work, "morvi")
  dir.create(tree, recursive = TRUE)
  invisible(file.copy(file.path(root, c("DESCRIPTION", "NAMESPACE", "R", "src")), tree,
                      recursive = TRUE))
  unlink(list.files(file.path(tree, "src"), pattern = "[.](o|so|dll)$", recursive = TRUE,
                    full.names = TRUE))
  lib <- file.path(work, "lib")
  dir.create(lib)
  say("morvi: building the working tree into", lib)
  Sys.setenv(MAKEFLAGS = paste0("-j", max(1L, parallel::detectCores())))
  log <- system2(file.path(R.home("bin"), "R"), c("CMD", "INSTALL", "--no-test-load", "-l",
                 shQuote(lib), shQuote(tree)), stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(log, "status"))) stop("R CMD INSTALL failed:\n", paste(log, collapse = "\n"))
  library(morvi, lib.loc = lib)
  invisible(lib)
}

# Times the named calls interleaved: one untimed warm-up call each, then
# `rounds` rounds in which every call runs, in a fresh random order, after a
# gc(), for at least `min_time` seconds. Returns the median seconds per call
# of each, named as `calls`.
interleave <- function(calls, rounds = 5L, env = parent.frame(), min_time = 0.05) {
  for (call in calls) invisible(eval(call, env))
  times <- setNames(vector("list", length(calls)), names(calls))
  for (r in seq_len(rounds)) {
    for (i in sample.int(length(calls))) {
      invisible(gc())
      m <- bench::mark(exprs = list(calls[[i]]), min_time = min_time, min_iterations = 1,
                       max_iterations = 1e5, check = FALSE, memory = FALSE, filter_gc = FALSE,
                       env = env)
      times[[i]] <- c(times[[i]], as.numeric(m$time[[1]]))
    }
  }
  vapply(times, median, 0)
}

time_text <- function(s) {
  ifelse(is.na(s), "",
    ifelse(s >= 1e-3, sprintf("%.2f ms", s * 1e3),
      ifelse(s >= 1e-6, sprintf("%.3f µs", s * 1e6), sprintf("%.1f ns", s * 1e9))))
}

md_table <- function(df) {
  head <- paste0("| ", paste(names(df), collapse = " | "), " |")
  rule <- paste0("|", paste(rep(" --- |", ncol(df)), collapse = ""))
  body <- apply(df, 1, function(row) paste0("| ", paste(row, collapse = " | "), " |"))
  c(head, rule, body)
}

# The number given as --name=value on the command line, or `default`.
bench_option <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), commandArgs(trailingOnly = TRUE), value = TRUE)
  if (length(hit)) as.numeric(sub(".*=", "", hit[[1]])) else default
}

# Compiles bench/<name>.c of `root` in the folder `work` (made if missing)
# with R CMD SHLIB and returns a function that finds one of its symbols.
load_floor <- function(root, name, work) {
  dir.create(work, showWarnings = FALSE)
  source <- file.path(work, paste0(name, ".c"))
  invisible(file.copy(file.path(root, "bench", paste0(name, ".c")), source))
  so <- file.path(work, paste0(name, .Platform$dynlib.ext))
  log <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", shQuote(so), shQuote(source)),
                 stdout = TRUE, stderr = TRUE)
  if (!is.null(attr(log, "status"))) stop("R CMD SHLIB failed:\n", paste(log, collapse = "\n"))
  dll <- dyn.load(so)
  function(symbol) getNativeSymbolInfo(symbol, dll)
}
