#!/usr/bin/env Rscript
# One row of bench/ratios.R called again and again, for a profiler to watch:
#
#   perf record -e cpu-clock -g -o perf.data -- \
#     taskset -c 14 Rscript bench/profile.R --row="v7 at times raw" [--n=1e6] [--calls=20]
#   perf report -i perf.data --stdio --no-children --percent-limit 0.5
#
# The input is made once, before the calls, so that its making is a small
# share of the profile. Uses the installed morvi (R_LIBS). Prints the rows
# it knows when --row names none of them; asserts nothing.

file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
suppressMessages(library(morvi))
args <- commandArgs(trailingOnly = TRUE)
option <- function(name, default) {
  hit <- grep(paste0("^--", name, "="), args, value = TRUE)
  if (length(hit)) sub(".*?=", "", hit[[1]]) else default
}
n <- as.integer(as.numeric(option("n", "1e6")))
calls <- as.integer(option("calls", "20"))
row <- option("row", "")
ns <- asNamespace("morvi")
# The floor is compiled and loaded once, when its row is chosen, so that
# the profile holds its calls and no compiler.
floor_of <- function(file, symbol) {
  routine <- load_floor(root, file, tempfile("morvi-profile-"))(symbol)
  function(...) .Call(routine, ...)
}

input <- function(kind) {
  if (kind == "times") return(1700000000 + seq_len(n) / 1000)
  texts <- ns$uuid_core_v4(n, FALSE)
  switch(kind,
    texts = texts,
    typeid = uuid_typeid(as_uuid(texts), "user"),
    uuid_format(as_uuid(texts), style = kind))
}
rows <- list(
  "v1 raw" = list(NULL, function(x) .Call(ns$wrap__morvi_v1, n, TRUE)),
  "v6 raw" = list(NULL, function(x) .Call(ns$wrap__morvi_v6, n, TRUE)),
  "v7 raw" = list(NULL, function(x) .Call(ns$wrap__morvi_v7, n, TRUE)),
  "v1 as uuid" = list(NULL, function(x) .Call(ns$wrap__morvi_v1_uuid, n)),
  "v7 at times raw" = list("times", function(x) .Call(ns$wrap__morvi_v7_at, n, TRUE, x)),
  "v7 at times as uuid" = list("times", function(x) uuid_v7(time = x, as = "uuid")),
  "uuid_parse(as = \"raw\")" = list("texts", function(x) uuid_parse(x, as = "raw")),
  "uuid_core_parse_raw" = list("texts", function(x) ns$uuid_core_parse_raw(x)),
  "uuid_core_validate" = list("texts", function(x) ns$uuid_core_validate(x)),
  "uuid_core_version" = list("texts", function(x) ns$uuid_core_version(x)),
  "decode typeid to bytes" = list("typeid", function(x) .Call(ns$wrap__morvi_read, x, "valid", "typeid", "user", "rfc")),
  "decode base58 to bytes" = list("base58", function(x) .Call(ns$wrap__morvi_read, x, "valid", "base58", NULL, "rfc")),
  "decode base32hex to bytes" = list("base32hex", function(x) .Call(ns$wrap__morvi_read, x, "valid", "base32hex", NULL, "rfc")),
  "decode crockford to bytes" = list("crockford", function(x) .Call(ns$wrap__morvi_read, x, "valid", "crockford", NULL, "rfc")),
  # The floors of these rows, profiled the same way.
  "floor clock raw" = list(NULL, function(x) floor_clock_raw(n)),
  "floor v7 at raw" = list("times", function(x) floor_v7_at_raw(x)),
  "floor lengths raw" = list("texts", function(x) floor_lengths_raw(x)),
  "floor unspell bytes" = list("typeid", function(x) floor_unspell_bytes(x))
)
if (!row %in% names(rows)) {
  cat("rows:", paste0("\"", names(rows), "\"", collapse = ", "), "\n")
  quit(status = 1)
}
x <- if (!is.null(rows[[row]][[1]])) input(rows[[row]][[1]])
if (startsWith(row, "floor")) {
  floor_clock_raw <- floor_of("floor", "floor_clock_raw_vdso")
  floor_v7_at_raw <- floor_of("floor", "floor_v7_at_raw_vdso")
  floor_lengths_raw <- floor_of("floor", "floor_lengths_raw")
  floor_unspell_bytes <- floor_of("floor_spellings", "floor_unspell_bytes")
}
f <- rows[[row]][[2]]
for (i in seq_len(calls)) invisible(f(x))
