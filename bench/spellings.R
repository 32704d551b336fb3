#!/usr/bin/env Rscript
# The spellings (uuid_format() styles, uuid_typeid(), the readers' `from`):
# each encoder and decoder at n UUIDs against its floor (bench/floor_spellings.c:
# making the R strings of that length, or reading them) and against the
# fastest R code a user would otherwise write (vectorised over the UUIDs, one
# step per digit; timed once), and the peak resident memory of the morvi calls.
#
#   Rscript bench/spellings.R [--n=1e6] [--r-n=2e5] [--rounds=5] [--no-rss]
#
# The R code runs on the first r-n UUIDs (it is 5 to 1000 times slower);
# times are per UUID. The encoders are timed before any of their texts is
# kept, so that every call makes its strings anew, as the floor does.
#
# Uses the installed morvi (run with R_LIBS pointing at the library to test).
# Times are medians of interleaved rounds after a warm-up (bench/common.R).
# Prints; asserts nothing.

file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
suppressMessages(library(morvi))
n <- as.integer(bench_option("n", 1e6))
r_n <- as.integer(min(n, bench_option("r-n", 2e5)))
rounds <- as.integer(bench_option("rounds", 5))
do_rss <- !("--no-rss" %in% commandArgs(trailingOnly = TRUE))
fl <- load_floor(root, "floor_spellings", tempfile("morvi-spellings-bench-"))

# ---- The fastest R a user would write: vectorised over the UUIDs ------------
alphabets <- list(
  base32hex = "0123456789abcdefghijklmnopqrstuv", crockford = "0123456789abcdefghjkmnpqrstvwxyz",
  ulid = "0123456789ABCDEFGHJKMNPQRSTVWXYZ",
  base64url = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_",
  base58 = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz")
# Digits of `width` bits, `count` of them, with `lead` zero bits before the 128.
layouts <- list(base32hex = c(5, 26, 0), crockford = c(5, 26, 2), ulid = c(5, 26, 2),
                base64url = c(6, 22, 0))

r_encode <- function(bytes, style) {
  m <- matrix(as.integer(unlist(bytes, use.names = FALSE)), nrow = 16L)
  m <- rbind(m, 0L, 0L)  # room for the bits after the last byte
  digits <- strsplit(alphabets[[style]], "")[[1]]
  if (style == "base58") {
    out <- vector("list", 22L)
    for (d in 22:1) {
      rest <- 0
      for (k in 1:16) {
        current <- rest * 256 + m[k, ]
        m[k, ] <- current %/% 58
        rest <- current %% 58
      }
      out[[d]] <- digits[rest + 1]
    }
    return(do.call(paste0, out))
  }
  l <- layouts[[style]]
  out <- lapply(seq_len(l[[2]]) - 1L, function(i) {
    first <- i * l[[1]] - l[[3]]  # the digit's first bit in the 128
    if (first < 0) return(digits[m[1L, ] %/% 2^(8 - (first + l[[1]])) + 1])
    k <- first %/% 8 + 1
    window <- m[k, ] * 256 + m[k + 1L, ]
    digits[window %/% 2^(16 - first %% 8 - l[[1]]) %% 2^l[[1]] + 1]
  })
  do.call(paste0, out)
}

r_decode <- function(text, style) {
  digits <- utf8ToInt(alphabets[[style]])
  table <- integer(256)
  table[digits] <- seq_along(digits) - 1L
  width <- if (style == "base58") 22L else layouts[[style]][[2]]
  codes <- matrix(table[utf8ToInt(paste(text, collapse = ""))], nrow = width)
  m <- matrix(0, nrow = 16L, ncol = ncol(codes))
  if (style == "base58") {
    for (d in 1:22) {
      carry <- codes[d, ]
      for (k in 16:1) {
        current <- m[k, ] * 58 + carry
        m[k, ] <- current %% 256
        carry <- current %/% 256
      }
    }
  } else {
    l <- layouts[[style]]
    for (i in seq_len(l[[2]]) - 1L) {
      first <- i * l[[1]] - l[[3]]
      for (bit in 0:(l[[1]] - 1L)) {
        at <- first + bit
        if (at < 0 || at >= 128) next
        k <- at %/% 8 + 1
        m[k, ] <- m[k, ] + (codes[i + 1L, ] %/% 2^(l[[1]] - 1L - bit) %% 2) * 2^(7 - at %% 8)
      }
    }
  }
  as_uuid(matrix(as.raw(m), nrow = 16L))
}

# ---- Inputs and a check that the R code computes the same --------------------
say("n =", n, "UUIDs (R code:", r_n, "); rounds =", rounds)
uuids <- uuid_v4(n, as = "uuid")
bytes <- uuid_parse(uuids, as = "raw")
styles <- c("base32hex", "crockford", "ulid", "base58", "base64url")
lengths <- c(base32hex = 26L, crockford = 26L, ulid = 26L, base58 = 22L, base64url = 22L)
for (s in styles) {
  k <- 1:1000
  stopifnot(identical(r_encode(bytes[k], s), uuid_format(uuids[k], style = s)),
            identical(r_decode(uuid_format(uuids[k], style = s), s), uuids[k]))
}
ns <- asNamespace("morvi")
r_bytes <- bytes[seq_len(r_n)]

# ---- Times -------------------------------------------------------------------
# The R code is 10 to 1000 times slower than the rest: one timed call after
# gc() is enough to place it.
once <- function(expr) {
  invisible(gc())
  system.time(expr)[["elapsed"]]
}
rows <- list()
per_uuid <- function(task, t, r = NULL) {
  data.frame(task = task, who = c(names(t), if (!is.null(r)) "R"), s = c(t / n, r / r_n))
}
for (s in styles) {
  enc <- list(morvi = bquote(uuid_format(uuids, style = .(s))),
              native = bquote(.Call(ns$wrap__morvi_spell, uuids, .(s), FALSE, "rfc")),
              floor = bquote(.Call(fl("floor_spell"), uuids, .(lengths[[s]]))))
  rows[[length(rows) + 1L]] <- per_uuid(paste("encode", s), interleave(enc, rounds = rounds),
                                       once(r_encode(r_bytes, s)))
}
t <- interleave(list(morvi = quote(uuid_typeid(uuids, "user")),
                     floor = quote(.Call(fl("floor_spell"), uuids, 31L))), rounds = rounds)
rows[[length(rows) + 1L]] <- per_uuid("encode typeid", t)

texts <- lapply(setNames(styles, styles), function(s) uuid_format(uuids, style = s))
typeids <- uuid_typeid(uuids, "user")
for (s in styles) {
  dec <- list(morvi = bquote(as_uuid(texts[[.(s)]], from = .(s))),
              native = bquote(.Call(ns$wrap__morvi_read, texts[[.(s)]], "uuid", .(s), NULL, "rfc")),
              floor = bquote(.Call(fl("floor_unspell"), texts[[.(s)]])))
  rows[[length(rows) + 1L]] <- per_uuid(paste("decode", s), interleave(dec, rounds = rounds),
                                       once(r_decode(texts[[s]][seq_len(r_n)], s)))
}
t <- interleave(list(morvi = quote(as_uuid(typeids, from = "typeid", prefix = "user")),
                     floor = quote(.Call(fl("floor_unspell"), typeids))), rounds = rounds)
rows[[length(rows) + 1L]] <- per_uuid("decode typeid", t)
res <- do.call(rbind, rows)
res$vs_floor <- res$s / ave(ifelse(res$who == "floor", res$s, NA), res$task,
                            FUN = function(v) max(v, na.rm = TRUE))
table <- data.frame(task = res$task, who = res$who, "per UUID" = time_text(res$s),
                    "x floor" = sprintf("%.2f", res$vs_floor), check.names = FALSE)
cat("\n", paste(md_table(table), collapse = "\n"), "\n", sep = "")

# ---- Peak resident memory of the exported calls -----------------------------
if (do_rss) {
  rss_of <- function(call) {
    script <- sprintf(paste(
      "suppressMessages(library(morvi)); u <- uuid_v4(%d, as = 'uuid');",
      "t <- uuid_format(u, style = 'base58'); invisible(gc());",
      "writeLines('5', '/proc/self/clear_refs');",
      "hwm <- function() as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1',",
      "  grep('^VmHWM', readLines('/proc/self/status'), value = TRUE))) / 1024;",
      "before <- hwm(); r <- %s; cat(sprintf('%%.1f MB over %%.1f MB; result %%.1f MB', hwm() - before,",
      "  before, as.numeric(object.size(r)) / 2^20))"), n, call)
    system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(script)), stdout = TRUE)
  }
  cat("\nPeak resident growth of one call (n =", n, "):\n")
  for (call in c("uuid_format(u, style = 'base58')", "as_uuid(t, from = 'base58')",
                 "uuid_format(u, style = 'ulid')")) {
    cat(" ", call, ":", rss_of(call), "\n")
  }
}
