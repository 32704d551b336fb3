#!/usr/bin/env Rscript
# Peak resident memory of each exported function of morvi, next to the R
# package uuid, one child process per call.
#
#   Rscript bench/memory.R                 n = 1e7, with the installed morvi
#   Rscript bench/memory.R --quick         n = 1e5, a check that it all runs
#   --n=N                                  another n
#   --lib=DIR                              take morvi from this library
#   --md=FILE                              also write the table to FILE
#   --only=REGEX                           only the calls that match REGEX
#
# Each child builds its input, collects R's garbage, then resets its peak
# resident size (writing 5 to /proc/self/clear_refs), so that what building the
# input cost at its peak does not hide the call's. It then makes the call and
# reads VmHWM from /proc/self/status. A child that only builds the input gives
# the baseline: "over input" is the call's peak less that child's. The result's
# size is what it adds to the input (lobstr::obj_size of both, less that of the
# input alone, so strings shared with the input are not counted twice). The
# target of every morvi row: over input <= result's size + 16 bytes per
# element + 64 MB. Linux only (it reads /proc). Prints; asserts nothing.

`%||%` <- function(a, b) if (is.null(a)) b else a
script_path <- function() {
  normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
}
args <- commandArgs(trailingOnly = TRUE)
value_of <- function(flag) {
  hit <- grep(paste0("^--", flag, "="), args, value = TRUE)
  if (length(hit)) sub(paste0("^--", flag, "="), "", hit[[length(hit)]]) else NULL
}
known <- grepl("^--(quick|n=.*|lib=.*|md=.*|only=.*)$", args)
if (!all(known)) stop("unknown argument(s): ", paste(args[!known], collapse = " "))
n <- as.numeric(value_of("n") %||% if ("--quick" %in% args) "1e5" else "1e7")
lib <- value_of("lib")
md_file <- value_of("md")
only <- value_of("only")
if (!file.exists("/proc/self/status")) stop("bench/memory.R reads /proc/self/status: Linux only")
for (pkg in c("lobstr", "uuid")) {
  if (!requireNamespace(pkg, quietly = TRUE)) {
    stop("package '", pkg, "' is missing: run `bash tools/install-deps.sh bench` as root")
  }
}

# Inputs, each built the same way in the call's child and in its baseline child.
inputs <- list(
  none = list(label = "-", build = ""),
  texts = list(label = "n version 7 texts", build = "x <- morvi::uuid_v7(n)"),
  v1 = list(label = "n version 1 texts", build = "x1 <- morvi::uuid_v1(n)"),
  v6 = list(label = "n version 6 texts", build = "x6 <- morvi::uuid_v6(n)"),
  bytes = list(label = "n raw(16)", build = "b <- morvi::uuid_v4(n, as_raw = TRUE)"),
  vector = list(label = "n version 7 as a morvi_uuid vector", build = "u <- morvi::uuid_v7(n, as = 'uuid')"),
  times = list(label = "n POSIXct", build = "t <- .POSIXct(1.7e9 + seq_len(n) / 1000, tz = 'UTC')"),
  names = list(label = "n names", build = paste(
    "ns <- '6ba7b810-9dad-11d1-80b4-00c04fd430c8';",
    "names <- paste0('host-', seq_len(n), '.example.com')"))
)

# Every generator and inspector; uuid_nil() and uuid_max() make one value and
# take no n.
calls <- do.call(rbind, lapply(list(
  c("none", "uuid_v4(n)"), c("none", "uuid_v4(n, as_raw = TRUE)"), c("none", "uuid_v1(n)"),
  c("none", "uuid_v6(n)"), c("none", "uuid_v7(n)"), c("times", "uuid_v7(time = t)"),
  c("names", "uuid_v5(ns, names)"), c("names", "uuid_v3(ns, names)"), c("bytes", "uuid_v8(b)"),
  c("texts", "uuid_validate(x)"), c("texts", "uuid_version(x)"), c("texts", "uuid_parse(x)"),
  c("texts", "uuid_parse(x, as = \"raw\")"), c("texts", "uuid_parse(x, as = \"fields\")"),
  c("texts", "uuid_timestamp(x)"), c("bytes", "uuid_format(b)"), c("v1", "uuid_v1_to_v6(x1)"),
  c("v6", "uuid_v6_to_v1(x6)"), c("times", "uuid_v7_bounds(t)"),
  c("none", "uuid_v7(n, as = \"uuid\")"), c("texts", "as_uuid(x)"), c("bytes", "as_uuid(b)"),
  c("vector", "as.character(u)"), c("vector", "sort(u)"), c("vector", "uuid_timestamp(u)")
), function(row) data.frame(who = "morvi", input = row[[1]], call = row[[2]], stringsAsFactors = FALSE)))
calls <- rbind(calls, data.frame(
  who = "uuid", input = c("none", "texts", "texts"),
  call = c("uuid::UUIDgenerate(FALSE, n)", "uuid::UUIDvalidate(x)", "uuid::UUIDparse(x)"),
  stringsAsFactors = FALSE))
# The floors of bench/floor.c for the generators: what R itself needs for n new
# texts or raw vectors, including the growth of its global string cache, which
# lobstr::obj_size does not count in the result.
calls <- rbind(calls, data.frame(
  who = "floor", input = "none",
  call = c("floor(\"floor_random_text\", n)", "floor(\"floor_random_raw\", n)"),
  stringsAsFactors = FALSE))

if (!is.null(only)) calls <- calls[grepl(only, calls$call), , drop = FALSE]
if (nrow(calls) == 0) stop("no call matches --only=", only)

work <- tempfile("morvi-memory-")
dir.create(work)
invisible(file.copy(file.path(dirname(script_path()), "floor.c"), work))
floor_so <- file.path(work, paste0("floor", .Platform$dynlib.ext))
log <- system2(file.path(R.home("bin"), "R"), c("CMD", "SHLIB", "-o", shQuote(floor_so),
               shQuote(file.path(work, "floor.c"))), stdout = TRUE, stderr = TRUE)
if (!is.null(attr(log, "status"))) stop("R CMD SHLIB failed:\n", paste(log, collapse = "\n"))

# Runs one child: builds `input`, then makes `call` (or nothing). Returns its
# peak, its resident size once the input is built, and the sizes.
run_child <- function(input, call = NULL) {
  script <- tempfile(fileext = ".R")
  out <- tempfile(fileext = ".rds")
  writeLines(c(
    "suppressMessages(library(morvi))",
    sprintf("n <- %s", format(n, scientific = FALSE)),
    sprintf("floor_dll <- dyn.load(%s)", deparse(floor_so)),
    "floor <- function(name, ...) .Call(getNativeSymbolInfo(name, floor_dll), ...)",
    "status <- function(field) {",
    "  line <- grep(paste0('^', field, ':'), readLines('/proc/self/status'), value = TRUE)",
    "  as.numeric(sub('^[^:]+:\\\\s*([0-9]+) kB$', '\\\\1', line)) * 1024",
    "}",
    inputs[[input]]$build,
    "input <- mget(setdiff(ls(), c('n', 'status', 'floor', 'floor_dll')))",
    "invisible(gc())",
    "reset <- tryCatch({ writeLines('5', '/proc/self/clear_refs'); TRUE },",
    "                  error = function(e) FALSE, warning = function(w) FALSE)",
    "resident <- status('VmRSS')",
    if (!is.null(call)) c(sprintf("seconds <- system.time(result <- %s)[['elapsed']]", call)),
    "peak <- status('VmHWM')",
    "input_size <- as.numeric(lobstr::obj_size(input))",
    if (!is.null(call)) {
      "result_size <- as.numeric(lobstr::obj_size(input, result)) - input_size"
    } else {
      "result_size <- 0; seconds <- 0"
    },
    sprintf("saveRDS(list(peak = peak, resident = resident, input_size = input_size,
                     result_size = result_size, reset = reset, seconds = seconds), %s)",
            deparse(out))
  ), script)
  env <- if (!is.null(lib)) {
    paste0("R_LIBS=", paste(c(normalizePath(lib), .libPaths()), collapse = .Platform$path.sep))
  } else character()
  log <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
                 stdout = TRUE, stderr = TRUE, env = env)
  if (!file.exists(out)) {
    stop("the child for ", call %||% paste("input", input), " failed:\n", paste(log, collapse = "\n"))
  }
  readRDS(out)
}

say <- function(...) cat(format(Sys.time(), "%H:%M:%S"), ..., "\n", file = stderr())
mb <- function(b) ifelse(is.na(b), "", sprintf("%.1f MB", b / 1e6))

say("bench/memory.R: n =", format(n, big.mark = ",", scientific = FALSE))
baseline <- lapply(names(inputs)[names(inputs) %in% calls$input], function(input) {
  say("input only:", input)
  run_child(input)
})
names(baseline) <- names(inputs)[names(inputs) %in% calls$input]

rows <- lapply(seq_len(nrow(calls)), function(i) {
  say(calls$call[i])
  m <- run_child(calls$input[i], calls$call[i])
  base <- baseline[[calls$input[i]]]
  over <- m$peak - base$peak
  limit <- m$result_size + 16 * n + 64e6
  data.frame(
    call = paste0("`", calls$call[i], "`"),
    input = inputs[[calls$input[i]]]$label,
    "input size" = mb(base$input_size),
    "peak, input only" = mb(base$peak),
    "peak, call" = mb(m$peak),
    "over input" = mb(over),
    "result size" = mb(m$result_size),
    "limit" = mb(limit),
    "within" = switch(calls$who[i], morvi = ifelse(over <= limit, "yes", "no"),
                      floor = "(floor)", "(peer)"),
    "seconds" = sprintf("%.2f", m$seconds),
    reset = m$reset && base$reset,
    check.names = FALSE, stringsAsFactors = FALSE)
})
table <- do.call(rbind, rows)

md_table <- function(df) {
  header <- paste0("| ", paste(names(df), collapse = " | "), " |")
  rule <- paste0("|", paste(rep("---", ncol(df)), collapse = "|"), "|")
  body <- apply(df, 1, function(row) paste0("| ", paste(row, collapse = " | "), " |"))
  c(header, rule, body)
}
shown <- table[setdiff(names(table), "reset")]
lines <- c(
  sprintf("Peak resident memory per call at n = %s, one child process per call (VmHWM).",
          format(n, big.mark = ",", scientific = FALSE)),
  "",
  md_table(shown),
  "",
  paste("\"over input\": the call's peak less that of a child that only builds the input;",
        "\"result size\": what the result adds to the input (lobstr::obj_size; R's global",
        "string cache, which grows with every new text, is not in it: the floor rows show",
        "what R itself needs); \"limit\": the result's size + 16 bytes per element + 64 MB."),
  if (!all(table$reset)) {
    "The peak could not be reset after building the input: peaks include building it."
  }
)
writeLines(lines)
if (!is.null(md_file)) writeLines(lines, md_file)
