#!/usr/bin/env Rscript
# The calls whose own code shows beside its floor, because they make no
# string: the time-based generators as bytes, the decoders of the spellings
# into 16 bytes, parsing to raw bytes and the fixed routines' validate and
# version; beside them the same generators and decoders into the class
# (canonical text, so R's string cache takes most of their time). Each
# against its floor (bench/floor.c, bench/floor_spellings.c), interleaved,
# at each n given.
#
#   taskset -c 3 Rscript bench/ratios.R [--n=1e6,1e7] [--rounds=7] [--md=file] [--only=regex]
#                                       [--min-time=0.05]
#
# --min-time is bench::mark's time per call and round: with 0 each round
# times one call, just after a gc(). At 1e6 a call that makes a million raw
# vectors takes 20 to 40 ms, so with 0.05 a round times up to three calls,
# and the second and third pay for a collection of the raw vectors the one
# before left (40 to 130 ms): the median then mixes calls with and without a
# collection, as many as each contender happened to get.
#
# --only keeps the groups whose names match (so that the rows at 1e7, a
# second or more per call, can be split over processes on separate cores).
# Pin it to one core (taskset) on a loaded machine: the medians then move by
# a few per cent between runs, not tens. Uses the installed morvi (run with
# R_LIBS pointing at the library to test). Times are medians of interleaved
# rounds after a warm-up (bench/common.R). Prints; asserts nothing.

file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
suppressMessages(library(morvi))
args <- commandArgs(trailingOnly = TRUE)
sizes <- as.numeric(strsplit(sub("^--n=", "", c(grep("^--n=", args, value = TRUE), "--n=1e6")[1]), ",")[[1]])
rounds <- as.integer(bench_option("rounds", 7))
min_time <- bench_option("min-time", 0.05)
md_file <- sub("^--md=", "", grep("^--md=", args, value = TRUE))
only <- sub("^--only=", "", c(grep("^--only=", args, value = TRUE), "--only=.")[1])
work <- tempfile("morvi-ratios-")
fl <- load_floor(root, "floor", work)
fs <- load_floor(root, "floor_spellings", work)
ns <- asNamespace("morvi")
path <- uuid_random_source()
vdso <- .Call(fl("floor_vdso_path"))
say("random draws: morvi through", path, "; the vDSO floors through", vdso)
raw_floor <- fl(if (vdso == "vdso") "floor_clock_raw_vdso" else "floor_clock_raw")
class_floor <- fl(if (vdso == "vdso") "floor_clock_class_vdso" else "floor_clock_class")
at_raw_floor <- fl(if (vdso == "vdso") "floor_v7_at_raw_vdso" else "floor_v7_at_raw")
at_class_floor <- fl(if (vdso == "vdso") "floor_v7_at_class_vdso" else "floor_v7_at_class")
styles <- c("base32hex", "crockford", "ulid", "base58", "base64url")

rows <- list()
for (n in as.integer(sizes)) {
  say("n =", n)
  texts <- ns$uuid_core_v4(n, FALSE)
  uuids <- as_uuid(texts)
  times <- 1700000000 + seq_len(n) / 1000
  # The spelled texts only where a decoder is timed (at 1e7 they take GBs).
  decoding <- any(grepl(only, c(paste("decode", c(styles, "typeid")),
                                paste("decode", c(styles, "typeid"), "to bytes"))))
  spelled <- if (decoding) lapply(setNames(styles, styles), function(s) uuid_format(uuids, style = s))
  typeids <- if (decoding) uuid_typeid(uuids, "user")
  # Each group: the calls interleaved, the floor last; a row per call.
  groups <- list(
    "clock, as raw" = list(
      "v1 raw" = quote(.Call(ns$wrap__morvi_v1, n, TRUE)),
      "v6 raw" = quote(.Call(ns$wrap__morvi_v6, n, TRUE)),
      "v7 raw" = quote(.Call(ns$wrap__morvi_v7, n, TRUE)),
      floor = quote(.Call(raw_floor, n))),
    "clock, as the class" = list(
      "v1 as uuid" = quote(.Call(ns$wrap__morvi_v1_uuid, n)),
      "v6 as uuid" = quote(.Call(ns$wrap__morvi_v6_uuid, n)),
      "v7 as uuid" = quote(.Call(ns$wrap__morvi_v7_uuid, n)),
      floor = quote(.Call(class_floor, n))),
    "given times, as raw" = list(
      "v7 at times raw" = quote(.Call(ns$wrap__morvi_v7_at, n, TRUE, times)),
      floor = quote(.Call(at_raw_floor, times))),
    "given times, as the class" = list(
      "v7 at times as uuid" = quote(uuid_v7(time = times, as = "uuid")),
      floor = quote(.Call(at_class_floor, times))),
    "parse to raw" = list(
      "uuid_parse(as = \"raw\")" = quote(uuid_parse(texts, as = "raw")),
      "uuid_core_parse_raw" = quote(ns$uuid_core_parse_raw(texts)),
      floor = quote(.Call(fl("floor_lengths_raw"), texts))),
    # The same calls against a floor that reads every byte of each text,
    # as a parser must to give its bytes (the one above reads lengths only).
    "parse to raw, every byte read" = list(
      "uuid_parse(as = \"raw\")" = quote(uuid_parse(texts, as = "raw")),
      "uuid_core_parse_raw" = quote(ns$uuid_core_parse_raw(texts)),
      floor = quote(.Call(fl("floor_bytes_raw"), texts))),
    "validate" = list(
      "uuid_validate" = quote(uuid_validate(texts)),
      "uuid_core_validate" = quote(ns$uuid_core_validate(texts)),
      floor = quote(.Call(fl("floor_lengths"), texts, FALSE))),
    "version" = list(
      "uuid_version" = quote(uuid_version(texts)),
      "uuid_core_version" = quote(ns$uuid_core_version(texts)),
      floor = quote(.Call(fl("floor_lengths"), texts, TRUE)))
  )
  for (s in styles) {
    groups[[paste("decode", s)]] <- setNames(list(
      bquote(.Call(ns$wrap__morvi_read, spelled[[.(s)]], "uuid", .(s), NULL, "rfc")),
      bquote(.Call(fs("floor_unspell_class"), spelled[[.(s)]], uuids))), c(paste("decode", s), "floor"))
  }
  # The byte work of decoding, the same texts into 16 bytes each and a
  # logical, no R object per UUID (what the class rows do besides making
  # the canonical text).
  for (s in styles) {
    groups[[paste("decode", s, "to bytes")]] <- setNames(list(
      bquote(.Call(ns$wrap__morvi_read, spelled[[.(s)]], "valid", .(s), NULL, "rfc")),
      bquote(.Call(fs("floor_unspell_bytes"), spelled[[.(s)]]))), c(paste("decode", s, "to bytes"), "floor"))
  }
  groups[["decode typeid to bytes"]] <- list(
    "decode typeid to bytes" = quote(.Call(ns$wrap__morvi_read, typeids, "valid", "typeid", "user", "rfc")),
    floor = quote(.Call(fs("floor_unspell_bytes"), typeids)))
  groups[["decode typeid"]] <- list(
    "decode typeid" = quote(.Call(ns$wrap__morvi_read, typeids, "uuid", "typeid", "user", "rfc")),
    floor = quote(.Call(fs("floor_unspell_class"), typeids, uuids)))
  for (g in grep(only, names(groups), value = TRUE)) {
    say(" ", g)
    t <- interleave(groups[[g]], rounds = rounds, min_time = min_time)
    calls <- setdiff(names(t), "floor")
    rows[[length(rows) + 1L]] <- data.frame(
      n = format(n, scientific = TRUE), group = g, call = calls,
      "per UUID" = time_text(t[calls] / n), "floor per UUID" = time_text(t[["floor"]] / n),
      "x floor" = sprintf("%.2f", t[calls] / t[["floor"]]), check.names = FALSE)
  }
  rm(texts, uuids, times, spelled, typeids)
  invisible(gc())
}
table <- md_table(do.call(rbind, rows))
cat("\n", paste(table, collapse = "\n"), "\n", sep = "")
if (length(md_file)) writeLines(table, md_file)
