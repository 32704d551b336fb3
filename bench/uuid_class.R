#!/usr/bin/env Rscript
# The morvi_uuid vector: its size per UUID, its conversions against the
# functions they stand beside, and sorting against sorting the same UUIDs as
# text.
#
#   R_LIBS=<library with morvi> Rscript bench/uuid_class.R [--quick]
#
# Contenders of a group are interleaved (each round runs every contender once,
# in a fresh random order, after a gc()); round 0 is a warm-up that is not
# timed. Peak resident size is measured in child processes (VmHWM), less a
# child that only builds the input. Prints a table; asserts nothing.

quick <- "--quick" %in% commandArgs(TRUE)
n <- if (quick) 1e4L else 1e6L
rounds <- 5L
suppressMessages(library(morvi))
core <- asNamespace("morvi")
for (pkg in c("bench", "lobstr")) {
  if (!requireNamespace(pkg, quietly = TRUE)) stop("package '", pkg, "' is missing")
}
set.seed(20)

texts <- uuid_v7(n)
shuffled <- sample(texts)
u <- as_uuid(texts)
us <- as_uuid(shuffled)
bytes <- uuid_parse(texts, as = "raw")
# Warm R's string cache for the texts that the contenders make.
invisible(as.character(u))
# uuid_timestamp() decodes the vector's text once it takes UUID input.
timestamp_takes_uuid <- !inherits(try(uuid_timestamp(u[1:2]), silent = TRUE), "try-error")

q <- function(e) substitute(e)
groups <- list(
  "from text" = list(
    "as_uuid(text)" = q(as_uuid(texts)),
    "morvi_uuid (native)" = q(.Call(core$wrap__morvi_uuid, texts)),
    "uuid_parse(as = \"raw\")" = q(uuid_parse(texts, as = "raw"))
  ),
  "from bytes" = list(
    "as_uuid(list of raw)" = q(as_uuid(bytes)),
    "uuid_parse(as = \"raw\") of text" = q(uuid_parse(texts, as = "raw"))
  ),
  "to text" = list(
    "as.character(uuid)" = q(as.character(u)),
    "uuid_format(list of raw)" = q(uuid_format(bytes)),
    "uuid_parse(text) (text to text)" = q(uuid_parse(texts))
  ),
  "to bytes" = list(
    "uuid_parse(uuid, as = \"raw\")" = q(uuid_parse(u, as = "raw")),
    "uuid_parse(text, as = \"raw\")" = q(uuid_parse(texts, as = "raw"))
  ),
  "inspect" = c(list(
    "uuid_version(uuid)" = q(uuid_version(u)),
    "uuid_version(list of raw)" = q(uuid_version(bytes)),
    "uuid_version(text)" = q(uuid_version(texts))
  ), if (timestamp_takes_uuid) list(
    "uuid_timestamp(uuid)" = q(uuid_timestamp(u)),
    "uuid_timestamp(list of raw)" = q(uuid_timestamp(bytes)),
    "uuid_timestamp(text)" = q(uuid_timestamp(texts))
  )),
  "generate" = list(
    "uuid_v7(n, as = \"uuid\")" = q(uuid_v7(n, as = "uuid")),
    "uuid_v7(n, as_raw = TRUE)" = q(uuid_v7(n, as_raw = TRUE)),
    "uuid_v7(n)" = q(uuid_v7(n))
  ),
  "sort" = list(
    "sort(uuid)" = q(sort(us)),
    "order(uuid)" = q(order(us)),
    "sort(text)" = q(sort(shuffled)),
    "sort(text, method = \"radix\")" = q(sort(shuffled, method = "radix"))
  ),
  "distinct and match" = list(
    "unique(uuid)" = q(unique(us)),
    "unique(text)" = q(unique(shuffled)),
    "vctrs::vec_match(uuid, uuid)" = q(vctrs::vec_match(us, u)),
    "match(text, text)" = q(match(shuffled, texts)),
    "match(uuid, uuid)" = q(match(us, u))
  )
)

rows <- list()
for (group in names(groups)) {
  contenders <- groups[[group]]
  times <- vector("list", length(contenders))
  for (r in 0:rounds) {
    for (i in sample.int(length(contenders))) {
      invisible(gc())
      if (r == 0) {
        invisible(eval(contenders[[i]], globalenv()))
        next
      }
      m <- bench::mark(exprs = list(contenders[[i]]), min_iterations = 1, max_iterations = 20,
                       min_time = 0.05, check = FALSE, memory = FALSE, filter_gc = FALSE,
                       env = globalenv())
      times[[i]] <- c(times[[i]], as.numeric(m$time[[1]]))
    }
  }
  med <- vapply(times, median, 0)
  rows[[group]] <- data.frame(group = group, contender = names(contenders),
                              ms = round(med * 1e3, 2), vs_first = round(med / med[1], 2))
}
table <- do.call(rbind, rows)
rownames(table) <- NULL

cat(sprintf("n = %s, %d interleaved rounds after a warm-up; medians\n\n",
            format(n, big.mark = ","), rounds))
print(table, right = FALSE)

# ---- size and peak resident memory ---------------------------------------------
size <- c(
  "morvi_uuid" = as.numeric(lobstr::obj_size(u)),
  "character (v7 text)" = as.numeric(lobstr::obj_size(texts)),
  "list of raw(16)" = as.numeric(lobstr::obj_size(bytes)),
  "16-row raw matrix" = as.numeric(lobstr::obj_size(matrix(unlist(bytes), nrow = 16L)))
)
cat("\nbytes per UUID (lobstr::obj_size / n)\n")
print(round(size / n, 1))

# Peak resident size of a child that builds the input and then runs `expr`,
# less that of a child that only builds the input.
peak_kib <- function(setup, expr) {
  script <- function(body) sprintf(paste(
    "suppressMessages(library(morvi)); %s; %s;",
    "s <- readLines('/proc/self/status'); cat(sub('[^0-9]*([0-9]+).*', '\\\\1',",
    "grep('^VmHWM', s, value = TRUE)))"), setup, body)
  run <- function(body) {
    out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(script(body))), stdout = TRUE)
    as.numeric(out[length(out)])
  }
  run(expr) - run("invisible(NULL)")
}
# Prints the peak of each of `bodies` (named R code) above `setup`, in MiB.
print_peaks <- function(title, setup, bodies) {
  if (!file.exists("/proc/self/status")) return(invisible())
  peaks <- vapply(bodies, function(body) peak_kib(setup, body), 0)
  cat(title, "\n")
  print(round(peaks / 1024, 1))
}
print_peaks("\npeak resident size above the input, MiB",
            sprintf("x <- uuid_v7(%d); u <- as_uuid(x); invisible(gc())", n), c(
  "as_uuid(text)" = "y <- as_uuid(x)",
  "uuid_parse(text, as = \"raw\")" = "y <- uuid_parse(x, as = 'raw')",
  "as.character(uuid)" = "y <- as.character(u)",
  "sort(uuid)" = "y <- sort(u)",
  "sort(text, method = \"radix\")" = "y <- sort(x, method = 'radix')"
))

# ---- match() at 1e6, sort() at 1e7 against the radix floor, as_uuid(x1) ------
# Interleaved as above, medians of `rounds` rounds after a warm-up. sort()
# stands beside R's radix order of the text plus the subset; the routine row
# is the native call the method makes.
interleave <- function(contenders, rounds, time_one) {
  times <- vector("list", length(contenders))
  for (r in 0:rounds) {
    for (i in sample.int(length(contenders))) {
      invisible(gc())
      t <- time_one(contenders[[i]])
      if (r > 0) times[[i]] <- c(times[[i]], t)
    }
  }
  med <- vapply(times, median, 0)
  data.frame(contender = names(contenders), ms = round(med * 1e3, 2), vs_first = round(med / med[1], 2))
}
elapsed <- function(e) system.time(eval(e, globalenv()))[["elapsed"]]

m <- if (quick) 1e4L else 1e6L
mt <- uuid_v4(m)
match_x <- as_uuid(mt)
match_table <- as_uuid(sample(mt))
match_x_text <- as.character(match_x)
match_table_text <- as.character(match_table)
cat(sprintf("\nmatch() between two vectors of %s distinct UUIDs, one shuffled\n", format(m, big.mark = ",")))
print(interleave(list(
  "match(uuid, uuid)" = q(match(match_x, match_table)),
  "match(text, text)" = q(match(match_x_text, match_table_text)),
  "uuid %in% uuid" = q(match_x %in% match_table),
  "text %in% text" = q(match_x_text %in% match_table_text),
  "vctrs::vec_match(uuid, uuid)" = q(vctrs::vec_match(match_x, match_table))
), rounds, elapsed), right = FALSE)

s <- if (quick) 1e5L else 1e7L
sort_input <- tempfile(fileext = ".rds")
local({
  v <- uuid_v7(s, as = "uuid")
  saveRDS(v[sample.int(s)], sort_input, compress = FALSE)
})
sort_u <- readRDS(sort_input)
sort_t <- unclass(sort_u)
invisible(gc())
cat(sprintf("\nsort() of %s version 7 UUIDs in random order\n", format(s, big.mark = ",")))
print(interleave(list(
  "sort(uuid)" = q(sort(sort_u)),
  "text: x[order(text, method = \"radix\")]" = q(sort_u[order(sort_t, method = "radix")]),
  "order(uuid)" = q(order(sort_u)),
  "text: order(text, method = \"radix\")" = q(order(sort_t, method = "radix")),
  "morvi_uuid_order (routine)" = q(.Call(core$wrap__morvi_uuid_order, sort_u, FALSE, 2L)),
  "sort(uuid, decreasing = TRUE, na.last = TRUE)" = q(sort(sort_u, decreasing = TRUE, na.last = TRUE))
), if (quick) rounds else 3L, elapsed), right = FALSE)
rm(sort_u, sort_t)
invisible(gc())
print_peaks(sprintf("peak resident size above the input (%s UUIDs), MiB", format(s, big.mark = ",")),
            sprintf("u <- readRDS('%s'); f <- unclass(u); invisible(gc())", sort_input), c(
  "sort(uuid)" = "y <- sort(u)",
  "text: x[order(text)]" = "y <- u[order(f, method = 'radix')]",
  "order(uuid)" = "y <- order(u)",
  "text: order(text)" = "y <- order(f, method = 'radix')"
))
unlink(sort_input)

# One call at a time, in a byte-compiled loop: as_uuid() of one text against
# uuid_v4(1), the cheapest exported call.
calls <- if (quick) 2e4L else 2e5L
x1 <- uuid_v4(1)
one_by_one <- compiler::cmpfun(function(f, times) {
  for (i in seq_len(times)) f()
  NULL
})
per_call <- list(
  "uuid_v4(1)" = function() uuid_v4(1),
  "as_uuid(x1)" = function() as_uuid(x1),
  "as_uuid(uuid_v4(1, as = \"uuid\"))" = local({ y <- uuid_v4(1, as = "uuid"); function() as_uuid(y) })
)
cat(sprintf("\nper call, a loop of %s calls\n", format(calls, big.mark = ",")))
single <- interleave(per_call, rounds, function(f) system.time(one_by_one(f, calls))[["elapsed"]])
single$us_per_call <- round(single$ms * 1e3 / calls, 3)
print(single[c("contender", "us_per_call", "vs_first")], right = FALSE)
