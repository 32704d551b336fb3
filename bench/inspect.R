#!/usr/bin/env Rscript
# The inspectors and uuid_format() on text and on bytes: time per call of the
# exported function, its native routine and its floor (bench/floor.c), and the
# peak resident memory of each exported call in a child process.
#
#   Rscript bench/inspect.R [--n=1e6] [--rss-n=1e7] [--rounds=7] [--no-rss] [--no-time]
#
# Uses the installed morvi (run with R_LIBS pointing at the library to test).
# Times: medians of `rounds` interleaved rounds (a fresh random order each
# round, gc() before every call) after a warm-up round. Memory: each call runs
# in a fresh Rscript that builds the input, resets its peak (writing 5 to
# /proc/self/clear_refs makes VmHWM restart from VmRSS), makes the call and
# reads VmHWM; the row reports the growth over the resident size with the
# input built (what a child that only builds the input holds) beside the
# result's size. Prints; asserts nothing.

args <- commandArgs(trailingOnly = TRUE)
arg_value <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) as.numeric(sub(".*=", "", hit[[1]])) else default
}
n <- as.integer(arg_value("n", 1e6))
rss_n <- arg_value("rss-n", 1e7)
rounds <- as.integer(arg_value("rounds", 7))
do_rss <- !("--no-rss" %in% args)
do_time <- !("--no-time" %in% args)

file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
suppressMessages(library(morvi))

work <- tempfile("morvi-inspect-bench-")
dir.create(work)
fl <- load_floor(root, "floor", work)
floor_so <- file.path(work, paste0("floor", .Platform$dynlib.ext))
ns <- asNamespace("morvi")
native <- function(name) get(paste0("wrap__", name), envir = ns)

texts <- uuid_v4(n)
bytes <- uuid_parse(texts, as = "raw")
invisible(uuid_v4(n))  # grow R's string cache before anything is timed

q <- function(e) substitute(e)
# task, who, call
rows <- list(
  list("validate text", "uuid_validate()", q(uuid_validate(texts))),
  list("validate text", "native morvi_validate", q(.Call(native("morvi_validate"), texts))),
  list("validate text", "uuid::UUIDvalidate", q(uuid::UUIDvalidate(texts))),
  list("validate text", "floor", q(.Call(fl("floor_lengths"), texts, FALSE))),
  list("validate bytes", "uuid_validate()", q(uuid_validate(bytes))),
  list("validate bytes", "floor", q(.Call(fl("floor_list_lengths"), bytes))),
  list("version text", "uuid_version()", q(uuid_version(texts))),
  list("version text", "native morvi_version", q(.Call(native("morvi_version"), texts))),
  list("version text", "floor", q(.Call(fl("floor_lengths"), texts, TRUE))),
  list("version bytes", "uuid_version()", q(uuid_version(bytes))),
  list("parse to text", "uuid_parse()", q(uuid_parse(texts))),
  list("parse to text", "native morvi_parse_string", q(.Call(native("morvi_parse_string"), texts))),
  list("parse to text", "uuid::UUIDparse(string)", q(uuid::UUIDparse(texts, output = "string"))),
  list("parse to text", "floor", q(.Call(fl("floor_reintern"), texts))),
  list("parse to raw", "uuid_parse(as = \"raw\")", q(uuid_parse(texts, as = "raw"))),
  list("parse to raw", "native morvi_parse_raw", q(.Call(native("morvi_parse_raw"), texts))),
  list("parse to raw", "uuid::UUIDparse(raw)", q(uuid::UUIDparse(texts, output = "raw"))),
  list("parse to raw", "floor", q(.Call(fl("floor_lengths_raw"), texts))),
  list("parse to raw", "uuid_parse(bytes, as = \"raw\")", q(uuid_parse(bytes, as = "raw"))),
  list("parse to fields", "uuid_parse(as = \"fields\")", q(uuid_parse(texts, as = "fields"))),
  list("parse to fields", "native morvi_parse_fields", q(.Call(native("morvi_parse_fields"), texts))),
  list("parse to fields", "floor", q(.Call(fl("floor_fields"), texts))),
  list("format bytes", "uuid_format()", q(uuid_format(bytes))),
  list("format bytes", "native morvi_format", q(.Call(native("morvi_format"), bytes, "hyphenated", FALSE))),
  list("format bytes", "floor", q(.Call(fl("floor_format_list"), bytes))),
  list("format bytes", "uuid_parse(bytes)", q(uuid_parse(bytes)))
)

times <- vector("list", length(rows))
if (do_time) for (r in 0:rounds) {
  for (i in sample.int(length(rows))) {
    invisible(gc())
    t <- system.time(eval(rows[[i]][[3]]), gcFirst = FALSE)[["elapsed"]]
    if (r > 0) times[[i]] <- c(times[[i]], t)
  }
}
if (do_time) {
  res <- data.frame(task = vapply(rows, `[[`, "", 1), who = vapply(rows, `[[`, "", 2),
                    ms = vapply(times, median, 0) * 1e3, stringsAsFactors = FALSE)
  floor_of <- tapply(res$ms[res$who == "floor"], res$task[res$who == "floor"], identity)
  native_of <- function(task) {
    m <- res$ms[res$task == task & startsWith(res$who, "native")]
    if (length(m)) m[[1]] else NA_real_
  }
  res$vs_floor <- res$ms / vapply(res$task, function(t) {
    f <- floor_of[t]
    if (is.null(f) || is.na(f)) {
      base <- sub(" bytes$", " text", t)
      if (!is.na(floor_of[base])) floor_of[[base]] else NA_real_
    } else f[[1]]
  }, 0)
  res$vs_native <- res$ms / vapply(res$task, native_of, 0)
  res$vs_native[startsWith(res$who, "native") | res$who == "floor" | grepl("::", res$who)] <- NA
}
if (do_time) {
  cat(sprintf("n = %s, medians of %d interleaved rounds (ms)\n", format(n, big.mark = ","), rounds))
  print(format(res, digits = 3), row.names = FALSE)
}

# ---- peak resident memory per call, a child process each ---------------------
if (do_rss) {
  child <- function(make, call) {
    code <- sprintf(paste(
      "suppressMessages(library(morvi))",
      "status <- function(key) as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1',",
      "  grep(paste0('^', key), readLines('/proc/self/status'), value = TRUE))) * 1024",
      "n <- %.0f",
      "x <- %s",
      "invisible(gc())",
      "# Forget the peak of building the input: VmHWM restarts from VmRSS.",
      "try(writeLines('5', '/proc/self/clear_refs'), silent = TRUE)",
      "before <- status('VmRSS')",
      "r <- %s",
      "after <- status('VmHWM')",
      "# The result's own size: strings it shares with the input are not counted.",
      "size <- as.numeric(lobstr::obj_size(x, r) - lobstr::obj_size(x))",
      "cat(before, after, size, '\\n')", sep = "\n"), rss_n, make, call)
    script <- tempfile(fileext = ".R", tmpdir = work)
    writeLines(code, script)
    out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", shQuote(script)),
                   stdout = TRUE, stderr = FALSE, env = paste0("R_LIBS=", Sys.getenv("R_LIBS")))
    as.numeric(strsplit(trimws(out[length(out)]), " +")[[1]])
  }
  make_text <- "rep(uuid_nil(), n)"
  make_distinct <- "uuid_v4(n)"
  # Made without text, so that no freed strings sit in the heap.
  make_bytes <- "uuid_v4(n, as_raw = TRUE)"
  calls <- list(
    c("uuid_validate(text)", make_text, "uuid_validate(x)"),
    c("uuid::UUIDvalidate(text)", make_text, "uuid::UUIDvalidate(x)"),
    c("uuid_version(text)", make_text, "uuid_version(x)"),
    c("uuid_parse(text)", make_distinct, "uuid_parse(x)"),
    c("uuid::UUIDparse(text)", make_distinct, "uuid::UUIDparse(x)"),
    c("uuid_parse(text, 'raw')", make_text, "uuid_parse(x, as = 'raw')"),
    c("uuid_parse(text, 'fields')", make_text, "uuid_parse(x, as = 'fields')"),
    c("uuid_validate(bytes)", make_bytes, "uuid_validate(x)"),
    c("uuid_format(bytes)", make_bytes, "uuid_format(x)"),
    # The same strings made by the floor: what R's string cache costs anyone
    # who makes 1e7 new strings (its hash table grows with them).
    c("floor: format bytes", make_bytes,
      sprintf(".Call(getNativeSymbolInfo('floor_format_list', dyn.load('%s')), x)", floor_so))
  )
  mib <- function(b) sprintf("%.0f MiB", b / 2^20)
  cat(sprintf("\npeak RSS at n = %s: growth of VmHWM over the call, beside the result's size\n",
              format(rss_n, big.mark = ",", scientific = FALSE)))
  for (cl in calls) {
    m <- child(cl[[2]], cl[[3]])
    growth <- m[2] - m[1]
    cat(sprintf("%-28s input-built peak %8s  growth %8s  result %8s  growth - result %8s (bound 16 B/elt + 64 MiB = %s)\n",
                cl[[1]], mib(m[1]), mib(growth), mib(m[3]), mib(growth - m[3]),
                mib(16 * rss_n + 64 * 2^20)))
  }
}
