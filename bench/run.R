#!/usr/bin/env Rscript
# Benchmarks of morvi against its peers and against the floor (bench/floor.c).
#
#   Rscript bench/run.R            n = 1e6, scaling up to 1e7; writes
#                                  bench/results.md, the Benchmarks section of
#                                  README.md and man/figures/bench.png
#   Rscript bench/run.R --quick    n = 1e4, scaling up to 1e5, in well under a
#                                  minute; writes bench/out/ only
#   --installed                    benchmark the installed morvi instead of
#                                  building the working tree into a temporary
#                                  library first
#   --replot                       measure nothing: write the tables and the
#                                  figure again from the numbers of the last
#                                  run (kept in bench/out/last-run.rds)
#
# Peak resident memory is measured last, by bench/memory.R (n = 1e7, or 1e5
# with --quick), which runs one child process per call.
#
# Everything runs in this one R process, except Python's uuid.uuid5, which is
# timed in its own. Contenders of a group are interleaved: every round runs
# each of them once, in a fresh random order, after a gc(). Round 0 is the
# warm-up: it also measures memory (bench's mem_alloc) and is not timed. The
# benchmark prints and writes its numbers; it asserts nothing.

args <- commandArgs(trailingOnly = TRUE)
unknown <- setdiff(args, c("--quick", "--installed", "--replot"))
if (length(unknown)) stop("unknown argument(s): ", paste(unknown, collapse = " "))
quick <- "--quick" %in% args
use_installed <- "--installed" %in% args
replot <- "--replot" %in% args

file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))
for (pkg in c("bench", "uuid", "ids")) {
  if (!requireNamespace(pkg, quietly = TRUE)) {
    stop("package '", pkg, "' is missing: run `bash tools/install-deps.sh bench` as root")
  }
}

n <- if (quick) 1e4L else 1e6L
rounds <- 5L
scaling_sizes <- if (quick) 10^(3:5) else 10^(3:7)
# A contender whose warm-up call takes longer than this is timed in
# `slow_rounds` rounds only (the R-level loop of ids takes ~20 s per 1e6).
slow_seconds <- 3
slow_rounds <- 2L
# Python's uuid.uuid5 is timed this many times after one warm-up pass.
python_rounds <- 3L
# Each timed round of a contender runs it for at least this long.
min_time <- if (quick) 0.02 else 0.05
out_dir <- if (quick) file.path(root, "bench", "out") else file.path(root, "bench")
figure <- if (quick) file.path(out_dir, "bench.png") else file.path(root, "man", "figures", "bench.png")
dir.create(dirname(figure), recursive = TRUE, showWarnings = FALSE)
dir.create(out_dir, recursive = TRUE, showWarnings = FALSE)
work <- tempfile("morvi-bench-")
dir.create(work)
set.seed(20240607)

last_run <- file.path(root, "bench", "out", "last-run.rds")
if (replot) {
  run <- readRDS(last_run)
  if (!identical(run$quick, quick)) stop("the last run was ", if (run$quick) "" else "not ", "--quick")
} else {
  # ---- the package under test and the floor ----------------------------------

  lib <- load_morvi(root, use_installed)
  core <- asNamespace("morvi")

  floor_fn <- load_floor(root, "floor", work)
  f_random_text <- floor_fn("floor_random_text")
  f_random_raw <- floor_fn("floor_random_raw")
  f_draw_only <- floor_fn("floor_draw_only")
  f_random_text_vdso <- floor_fn("floor_random_text_vdso")
  f_random_raw_vdso <- floor_fn("floor_random_raw_vdso")
  f_draw_only_vdso <- floor_fn("floor_draw_only_vdso")
  # The path of each random row: morvi's (MORVI_RANDOM=syscall in the
  # environment forces the system call for the whole run) and the vDSO floors'.
  morvi_path <- uuid_random_source()
  vdso_floor_path <- .Call(floor_fn("floor_vdso_path"))
  say("random draws: morvi through", morvi_path, "; the vDSO floors through", vdso_floor_path)
  f_format_text <- floor_fn("floor_format_text")
  f_lengths <- floor_fn("floor_lengths")
  f_lengths_raw <- floor_fn("floor_lengths_raw")
  f_lengths_real <- floor_fn("floor_lengths_real")
  f_parse_text <- floor_fn("floor_parse_text")
  f_record_text <- floor_fn("floor_record_text")
  f_v7_at_text <- floor_fn("floor_v7_at_text")
  f_v7_at_text_vdso <- floor_fn("floor_v7_at_text_vdso")
  f_fields <- floor_fn("floor_fields")
  f_format_list <- floor_fn("floor_format_list")
  f_list_lengths <- floor_fn("floor_list_lengths")

  # ---- measurement -----------------------------------------------------------

  # The bytes that R's memory profiling reports for the vectors of `x`: only
  # vectors whose data exceed 128 bytes are reported (smaller ones, such as the
  # CHARSXP of a UUID text or a raw(16), come from R's small-vector pages, which
  # mem_alloc does not count for any contender).
  result_alloc <- function(x) {
    x <- unclass(x)  # a classed list (a morvi_uuid record) by its own elements
    size <- switch(typeof(x), character = 8, list = 8, logical = 4, integer = 4, double = 8,
                   raw = 1, complex = 16, 0)
    bytes <- length(x) * size
    own <- if (bytes > 128) 48 + ceiling(bytes / 8) * 8 else 0
    if (is.list(x)) own <- own + sum(vapply(x, result_alloc, 0))
    own + if (!is.null(attributes(x))) sum(vapply(attributes(x), result_alloc, 0)) else 0
  }

  # A contender: the group it is interleaved in, the task its row belongs to,
  # who it is, and the call. `kind` is "morvi" (the exported function),
  # "native" (its routine alone), "reference" (another morvi call that a
  # target compares with), "peer" or "floor". `path` is the way to the
  # kernel's generator that a random row takes ("" for the rows that draw
  # nothing or whose draws are not ours).
  contender <- function(task, who, kind, call, path = "") {
    list(task = task, who = who, kind = kind, call = call, path = path)
  }

  # Runs the contenders interleaved and returns one row per contender: median
  # seconds per call over all timed iterations and their count, and mem_alloc
  # per call. Round 0 is the warm-up: one untimed call (which also tells the slow
  # contenders), then one call under bench's memory profiling. Before every
  # timed call R's heap is collected, so that no contender pays for the garbage
  # of the one before it; each still pays for the collections its own
  # allocations cause.
  run_group <- function(name, contenders, size, memory = TRUE) {
    say("group", name, "n =", format(size, big.mark = ",", scientific = FALSE))
    k <- length(contenders)
    times <- vector("list", k)
    mem_alloc <- rep(NA_real_, k)
    excess <- rep(NA_real_, k)
    slow <- rep(FALSE, k)
    for (r in 0:rounds) {
      for (i in sample.int(k)) {
        if (slow[i] && r > slow_rounds) next
        co <- contenders[[i]]
        invisible(gc())
        if (r == 0) {
          warm <- system.time(result <- eval(co$call, globalenv()), gcFirst = FALSE)[["elapsed"]]
          slow[i] <- warm > slow_seconds
          if (memory) {
            m <- eval(bquote(bench::bench_memory(.(co$call))), globalenv())
            mem_alloc[i] <- as.numeric(m$mem_alloc)
            excess[i] <- mem_alloc[i] - result_alloc(result)
          }
          rm(result)
        } else {
          m <- bench::mark(exprs = list(co$call), min_time = min_time, min_iterations = 1,
                           max_iterations = 1e5, check = FALSE, memory = FALSE, filter_gc = FALSE,
                           env = globalenv())
          times[[i]] <- c(times[[i]], as.numeric(m$time[[1]]))
        }
      }
    }
    data.frame(
      group = name,
      task = vapply(contenders, `[[`, "", "task"),
      who = vapply(contenders, `[[`, "", "who"),
      kind = vapply(contenders, `[[`, "", "kind"),
      path = vapply(contenders, `[[`, "", "path"),
      n = size,
      seconds = vapply(times, median, 0),
      iterations = lengths(times),
      mem_alloc = mem_alloc,
      excess = excess,
      stringsAsFactors = FALSE
    )
  }

  # ---- inputs, made once -------------------------------------------------------

  dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
  texts <- core$uuid_core_v4(n, FALSE)
  bytes <- core$uuid_core_parse_raw(texts)
  namespaces <- rep(dns, n)
  names_short <- sprintf("item%06d", seq_len(n) - 1L)  # 10 bytes each
  # Time-based texts for the timestamp decoder, versions 1, 6 and 7 in turn,
  # and times for version 7 at given times (a millisecond apart, in order).
  time_texts <- c(core$uuid_core_v1(n %/% 3L, FALSE), core$uuid_core_v6(n %/% 3L, FALSE),
                  core$uuid_core_v7(n - 2L * (n %/% 3L), FALSE))[order(seq_len(n) %% 3L)]
  times <- 1700000000 + seq_len(n) / 1000
  # The first time a million new strings reach R's global string cache the
  # cache grows; do that now, before anything is timed.
  invisible(core$uuid_core_v4(n, FALSE))
  invisible(.Call(f_random_text, n))
  invisible(.Call(f_random_text_vdso, n))

  # The morvi_uuid vector: the same UUIDs as `texts` (and `time_texts`) as a
  # vector and as bytes; and the bytes each form takes per UUID.
  vector_u <- as_uuid(texts)
  vector_bytes <- uuid_parse(texts, as = "raw")
  vector_time <- as_uuid(time_texts)
  vector_bytes_time <- uuid_parse(time_texts, as = "raw")
  vector_size <- vapply(list("morvi_uuid vector" = vector_u, "character" = texts,
                             "list of raw(16)" = vector_bytes,
                             "16-row raw matrix" = matrix(unlist(vector_bytes), nrow = 16L)),
                        function(x) as.numeric(utils::object.size(x)) / n, 0)

  # ---- the groups at n ---------------------------------------------------------

  q <- function(e) substitute(e)
  groups <- list(
    text = list(
      contender("v4 text", "morvi", "morvi", q(uuid_v4(n)), morvi_path),
      contender("v4 text", "native routine", "native", q(.Call(core$wrap__morvi_v4, n, FALSE)), morvi_path),
      contender("v4 text", "uuid_core_v4", "native", q(core$uuid_core_v4(n, FALSE)), morvi_path),
      contender("v4 text", "uuid::UUIDgenerate(FALSE)", "peer", q(uuid::UUIDgenerate(FALSE, n))),
      contender("v4 text", "ids::uuid", "peer", q(ids::uuid(n))),
      contender("v4 text", "floor", "floor", q(.Call(f_random_text, n)), "getrandom"),
      contender("v4 text", "floor (vDSO)", "floor", q(.Call(f_random_text_vdso, n)), vdso_floor_path),
      contender("v1 text", "morvi", "morvi", q(uuid_v1(n)), morvi_path),
      contender("v1 text", "native routine", "native", q(.Call(core$wrap__morvi_v1, n, FALSE)), morvi_path),
      contender("v1 text", "uuid_core_v1", "native", q(core$uuid_core_v1(n, FALSE)), morvi_path),
      contender("v1 text", "uuid::UUIDgenerate(TRUE)", "peer", q(uuid::UUIDgenerate(TRUE, n))),
      contender("v6 text", "morvi", "morvi", q(uuid_v6(n)), morvi_path),
      contender("v6 text", "native routine", "native", q(.Call(core$wrap__morvi_v6, n, FALSE)), morvi_path),
      contender("v6 text", "uuid_core_v6", "native", q(core$uuid_core_v6(n, FALSE)), morvi_path),
      contender("v7 text", "morvi", "morvi", q(uuid_v7(n)), morvi_path),
      contender("v7 text", "native routine", "native", q(.Call(core$wrap__morvi_v7, n, FALSE)), morvi_path),
      contender("v7 text", "uuid_core_v7", "native", q(core$uuid_core_v7(n, FALSE)), morvi_path),
      contender("getrandom alone", "floor: getrandom(16), no R", "floor", q(.Call(f_draw_only, n)),
                "getrandom"),
      contender("getrandom alone", "floor: vDSO getrandom(16), no R", "floor",
                q(.Call(f_draw_only_vdso, n)), vdso_floor_path)
    ),
    raw = list(
      contender("v4 raw", "morvi", "morvi", q(uuid_v4(n, as_raw = TRUE)), morvi_path),
      contender("v4 raw", "native routine", "native", q(.Call(core$wrap__morvi_v4, n, TRUE)), morvi_path),
      contender("v4 raw", "uuid_core_v4", "native", q(core$uuid_core_v4(n, TRUE)), morvi_path),
      contender("v4 raw", "uuid::UUIDgenerate(FALSE, raw)", "peer",
                q(uuid::UUIDgenerate(FALSE, n, output = "raw"))),
      contender("v4 raw", "floor", "floor", q(.Call(f_random_raw, n)), "getrandom"),
      contender("v4 raw", "floor (vDSO)", "floor", q(.Call(f_random_raw_vdso, n)), vdso_floor_path)
    ),
    v5 = list(
      contender("v5 text", "morvi", "morvi", q(uuid_v5(dns, names_short))),
      contender("v5 text", "native routine", "native", q(.Call(core$wrap__morvi_v5, dns, names_short, FALSE, NULL))),
      contender("v5 text", "uuid_core_v5", "native", q(core$uuid_core_v5(namespaces, names_short, FALSE))),
      contender("v5 text", "floor", "floor", q(.Call(f_format_text, n)))
    ),
    time = list(
      contender("timestamp", "morvi", "morvi", q(uuid_timestamp(time_texts))),
      contender("timestamp", "native routine", "native", q(.Call(core$wrap__morvi_timestamp, time_texts))),
      contender("timestamp", "floor", "floor", q(.Call(f_lengths_real, time_texts))),
      contender("timestamp", "uuid_parse(as = \"raw\")", "reference", q(uuid_parse(time_texts, as = "raw"))),
      contender("v3 text", "morvi", "morvi", q(uuid_v3(dns, names_short))),
      contender("v3 text", "native routine", "native", q(.Call(core$wrap__morvi_v3, dns, names_short, FALSE, NULL))),
      contender("v3 text", "floor", "floor", q(.Call(f_format_text, n))),
      contender("v7 at times", "morvi", "morvi", q(uuid_v7(time = times)), morvi_path),
      contender("v7 at times", "native routine", "native", q(.Call(core$wrap__morvi_v7_at, n, FALSE, times)),
                morvi_path),
      contender("v7 at times", "floor", "floor", q(.Call(f_v7_at_text, times)), "getrandom"),
      contender("v7 at times", "floor (vDSO)", "floor", q(.Call(f_v7_at_text_vdso, times)), vdso_floor_path)
    ),
    vector = list(
      contender("uuid vector from text", "as_uuid()", "morvi", q(as_uuid(texts))),
      contender("uuid vector from text", "native routine", "native", q(.Call(core$wrap__morvi_uuid, texts))),
      contender("uuid vector from text", "uuid_parse(as = \"raw\")", "reference",
                q(uuid_parse(texts, as = "raw"))),
      contender("uuid vector to text", "as.character()", "morvi", q(as.character(vector_u))),
      contender("uuid vector to text", "uuid_format() of bytes", "reference", q(uuid_format(vector_bytes))),
      contender("uuid vector to text", "floor", "floor", q(.Call(f_record_text, vector_u))),
      contender("uuid vector sort", "sort()", "morvi", q(sort(vector_u))),
      contender("uuid vector sort", "sort() of text", "reference", q(sort(texts))),
      contender("uuid vector sort", "sort(method = \"radix\") of text", "reference",
                q(sort(texts, method = "radix"))),
      contender("uuid vector timestamp", "uuid_timestamp()", "morvi", q(uuid_timestamp(vector_time))),
      contender("uuid vector timestamp", "uuid_timestamp() of bytes", "reference",
                q(uuid_timestamp(vector_bytes_time))),
      contender("uuid vector timestamp", "uuid_timestamp() of text", "reference",
                q(uuid_timestamp(time_texts)))
    ),
    inspect = list(
      contender("validate", "morvi", "morvi", q(uuid_validate(texts))),
      contender("validate", "native routine", "native", q(.Call(core$wrap__morvi_validate, texts))),
      contender("validate", "uuid_core_validate", "native", q(core$uuid_core_validate(texts))),
      contender("validate", "uuid::UUIDvalidate", "peer", q(uuid::UUIDvalidate(texts))),
      contender("validate", "floor", "floor", q(.Call(f_lengths, texts, FALSE))),
      contender("version", "morvi", "morvi", q(uuid_version(texts))),
      contender("version", "native routine", "native", q(.Call(core$wrap__morvi_version, texts))),
      contender("version", "uuid_core_version", "native", q(core$uuid_core_version(texts))),
      contender("version", "floor", "floor", q(.Call(f_lengths, texts, TRUE))),
      contender("parse to text", "morvi", "morvi", q(uuid_parse(texts))),
      contender("parse to text", "native routine", "native", q(.Call(core$wrap__morvi_parse_string, texts))),
      contender("parse to text", "uuid_core_parse_string", "native", q(core$uuid_core_parse_string(texts))),
      contender("parse to text", "uuid::UUIDparse(string)", "peer",
                q(uuid::UUIDparse(texts, output = "string"))),
      contender("parse to text", "floor", "floor", q(.Call(f_parse_text, texts))),
      contender("parse to raw", "morvi", "morvi", q(uuid_parse(texts, as = "raw"))),
      contender("parse to raw", "native routine", "native", q(.Call(core$wrap__morvi_parse_raw, texts))),
      contender("parse to raw", "uuid_core_parse_raw", "native", q(core$uuid_core_parse_raw(texts))),
      contender("parse to raw", "uuid::UUIDparse(raw)", "peer",
                q(uuid::UUIDparse(texts, output = "raw"))),
      contender("parse to raw", "floor", "floor", q(.Call(f_lengths_raw, texts))),
      contender("parse to fields", "morvi", "morvi", q(uuid_parse(texts, as = "fields"))),
      contender("parse to fields", "native routine", "native", q(.Call(core$wrap__morvi_parse_fields, texts))),
      contender("parse to fields", "uuid_core_parse_fields", "native", q(core$uuid_core_parse_fields(texts))),
      contender("parse to fields", "floor", "floor", q(.Call(f_fields, texts))),
      # The same inspectors on bytes, as a list of raw vectors.
      contender("validate bytes", "morvi", "morvi", q(uuid_validate(bytes))),
      contender("validate bytes", "floor", "floor", q(.Call(f_list_lengths, bytes))),
      contender("version bytes", "morvi", "morvi", q(uuid_version(bytes)))
    ),
    format = list(
      contender("format bytes", "morvi", "morvi", q(uuid_format(bytes))),
      contender("format bytes", "native routine", "native",
                q(.Call(core$wrap__morvi_format, bytes, "hyphenated", FALSE))),
      contender("format bytes", "uuid_parse(bytes)", "reference", q(uuid_parse(bytes))),
      contender("format bytes", "floor", "floor", q(.Call(f_format_list, bytes)))
    )
  )
  results <- do.call(rbind, lapply(names(groups), function(g) run_group(g, groups[[g]], n)))

  # ---- Python's uuid.uuid5, in its own process ---------------------------------

  python_code <- sprintf(paste(
    "import statistics, time, uuid",
    "ns = uuid.UUID('%s')",
    "names = ['item%%06d' %% i for i in range(%d)]",
    "def objects(): return [uuid.uuid5(ns, s) for s in names]",
    "def texts(): return [str(uuid.uuid5(ns, s)) for s in names]",
    "for f in (objects, texts):",
    "    f()",
    "    t = []",
    "    for _ in range(%d):",
    "        s = time.perf_counter(); f(); t.append(time.perf_counter() - s)",
    "    print(statistics.median(t), len(t))",
    sep = "\n"), dns, n, python_rounds)
  python <- Sys.which("python3")
  if (nzchar(python)) {
    say("python3 uuid.uuid5 n =", format(n, big.mark = ",", scientific = FALSE))
    py <- tryCatch(system2(python, c("-c", shQuote(python_code)), stdout = TRUE), error = function(e) NULL)
    if (length(py) == 2) {
      py <- do.call(rbind, lapply(strsplit(py, " "), as.numeric))
      results <- rbind(results, data.frame(
        group = "python", task = "v5 text", who = c("python uuid.uuid5", "python str(uuid.uuid5)"),
        kind = "peer", path = "", n = n, seconds = py[, 1], iterations = py[, 2], mem_alloc = NA_real_,
        excess = NA_real_, stringsAsFactors = FALSE))
    }
  }

  # ---- scaling -------------------------------------------------------------------

  scaling <- list()
  for (size in scaling_sizes) {
    s <- as.integer(size)
    x <- if (s == n) texts else core$uuid_core_v4(s, FALSE)
    # The floor on morvi's own path.
    f_scaling_floor <- if (morvi_path == "vdso" && vdso_floor_path == "vdso") f_random_text_vdso else f_random_text
    scaling[[length(scaling) + 1]] <- run_group("scaling", list(
      contender("v4 text", "morvi", "morvi", bquote(uuid_v4(.(s))), morvi_path),
      contender("v7 text", "morvi", "morvi", bquote(uuid_v7(.(s))), morvi_path),
      contender("v4 text", "floor", "floor", bquote(.Call(f_scaling_floor, .(s))), morvi_path),
      contender("validate", "morvi", "morvi", quote(uuid_validate(x))),
      contender("validate", "floor", "floor", quote(.Call(f_lengths, x, FALSE)))
    ), s, memory = s <= n)
    rm(x)
  }
  scaling <- do.call(rbind, scaling)

  # The markdown table that bench/<script> writes, run in a child with this
  # run's options; a line saying so when it fails. `installed` is the flag
  # the script takes for the installed package, if it takes one.
  part_table <- function(script, what, installed = "--installed") {
    md <- file.path(work, sub("[.]R$", ".md", script))
    say(paste0(what, ": bench/", script))
    status <- system2(file.path(R.home("bin"), "Rscript"), shQuote(c(
      file.path(root, "bench", script), if (quick) "--quick", paste0("--md=", md),
      if (use_installed) installed else paste0("--lib=", lib))), stdout = FALSE)
    if (status == 0 && file.exists(md)) readLines(md)
    else sprintf("bench/%s failed: no %s table in this run.", script, what)
  }

  # Peak resident memory, a child process per call; exported functions over
  # their routines; one call at a time.
  memory_table <- part_table("memory.R", "memory", installed = NULL)
  overhead_table <- part_table("overhead.R", "overhead")
  single_table <- part_table("single-calls.R", "single-call")

  cpu <- tryCatch(sub(".*: ", "", grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)[1]),
                  error = function(e) NA_character_)
  sha_ni <- tryCatch(any(grepl("\\bsha_ni\\b", readLines("/proc/cpuinfo"))), error = function(e) FALSE)
  run <- list(
    quick = quick, n = n, results = results, scaling = scaling, memory = memory_table,
    overhead = overhead_table, single = single_table,
    vector_size = vector_size,
    morvi_path = morvi_path, sha_ni = sha_ni, date = format(Sys.Date()),
    machine = sprintf("%s, %d cores, %s %s, %s", cpu, parallel::detectCores(),
                      Sys.info()[["sysname"]], Sys.info()[["release"]], R.version.string),
    setup = sprintf(paste("n = %s per call, %d interleaved rounds after a warm-up round",
                          "(contenders slower than %g s per call: %d rounds); medians over all",
                          "timed calls; bench %s, uuid %s, ids %s."),
                    format(n, big.mark = ",", scientific = FALSE), rounds, slow_seconds,
                    slow_rounds, packageVersion("bench"), packageVersion("uuid"),
                    packageVersion("ids")))
  dir.create(dirname(last_run), recursive = TRUE, showWarnings = FALSE)
  saveRDS(run, last_run)
}
n <- run$n
results <- run$results
if (is.null(results$path)) results$path <- ""
morvi_path <- if (is.null(run$morvi_path)) "getrandom" else run$morvi_path
sha_ni <- isTRUE(run$sha_ni)
scaling <- run$scaling

# ---- report --------------------------------------------------------------------

results$per_uuid <- results$seconds / results$n
scaling$per_uuid <- scaling$seconds / scaling$n

# Each task's floor and best (fastest) peer. The time-based generators at the
# clock's time share the floor of version 4: one 16-byte draw and one new
# string per UUID; version 7 at given times has its own, which reads the
# given times instead of a clock. A task with floors on both paths is
# measured against the one on morvi's path.
floor_task <- c("v1 text" = "v4 text", "v6 text" = "v4 text", "v7 text" = "v4 text",
                "version bytes" = "validate bytes")
task_floor <- function(task) {
  if (task %in% names(floor_task)) task <- floor_task[[task]]
  floors <- results$task == task & results$kind == "floor"
  same <- floors & results$path == morvi_path
  f <- results$per_uuid[if (any(same)) same else floors]
  if (length(f)) f[1] else NA_real_
}
task_best_peer <- function(task) {
  p <- results$per_uuid[results$task == task & results$kind == "peer"]
  if (length(p)) min(p) else NA_real_
}
results$vs_floor <- results$per_uuid / vapply(results$task, task_floor, 0)
results$peer_speedup <- vapply(results$task, task_best_peer, 0) / results$per_uuid

bytes_text <- function(b) {
  ifelse(is.na(b), "",
    ifelse(abs(b) >= 2^20, sprintf("%.2f MiB", b / 2^20),
      ifelse(abs(b) >= 2^10, sprintf("%.1f KiB", b / 2^10), sprintf("%.0f B", b))))
}
ratio_text <- function(r) ifelse(is.na(r) | !is.finite(r), "", sprintf("%.2f", r))

task_order <- c("v4 text", "v4 raw", "v1 text", "v6 text", "v7 text", "v7 at times", "v3 text",
                "v5 text", "timestamp", "validate",
                "version", "parse to text", "parse to raw", "parse to fields", "validate bytes",
                "version bytes", "format bytes",
                "uuid vector from text", "uuid vector to text", "uuid vector sort",
                "uuid vector timestamp", "getrandom alone")
kind_order <- c(morvi = 1, native = 2, reference = 3, peer = 4, floor = 5)
shown <- results[order(match(results$task, task_order), kind_order[results$kind], results$per_uuid), ]
main_table <- data.frame(
  task = shown$task,
  contender = shown$who,
  path = shown$path,
  "time per UUID" = time_text(shown$per_uuid),
  "best peer / this" = ratio_text(shown$peer_speedup),
  "this / floor" = ratio_text(shown$vs_floor),
  "mem_alloc per call" = bytes_text(shown$mem_alloc),
  "over result" = bytes_text(shown$excess),
  timed = shown$iterations,
  check.names = FALSE
)

pick <- function(task, who) results$per_uuid[results$task == task & results$who == who][1]
morvi_of <- function(task) pick(task, "morvi")
target <- function(what, value, limit, better) {
  met <- if (is.na(value)) NA else if (better == "low") value <= limit else value >= limit
  data.frame(target = what, measured = ratio_text(value),
             limit = paste(if (better == "low") "<=" else ">=", limit),
             met = ifelse(is.na(met), "n/a", ifelse(met, "yes", "no")), check.names = FALSE)
}
# Sorting allocates its permutation and the sorted copy: left out here.
excess_max <- max(results$excess[results$kind == "morvi" & results$task != "uuid vector sort"],
                  na.rm = TRUE)
# Targets over the exported functions ("morvi" rows), each against the floor
# on the path its draws took; with the vDSO, uuid_v4() at least 6 x
# uuid::UUIDgenerate(FALSE) and uuid_v1() at least as fast as
# uuid::UUIDgenerate(TRUE); with the SHA extensions uuid_v5() within 1.15 x
# its floor.
fast_path <- morvi_path == "vdso"
targets <- rbind(
  target(sprintf("uuid_v4() / floor (%s)", morvi_path), morvi_of("v4 text") / task_floor("v4 text"), 1.25, "low"),
  target(sprintf("uuid_v4(as_raw = TRUE) / floor (%s)", morvi_path),
         morvi_of("v4 raw") / task_floor("v4 raw"), 1.25, "low"),
  target(sprintf("uuid_v1() / floor (%s)", morvi_path), morvi_of("v1 text") / task_floor("v1 text"), 1.25, "low"),
  target(sprintf("uuid_v6() / floor (%s)", morvi_path), morvi_of("v6 text") / task_floor("v6 text"), 1.25, "low"),
  target(sprintf("uuid_v7() / floor (%s)", morvi_path), morvi_of("v7 text") / task_floor("v7 text"), 1.25, "low"),
  target("uuid_v1() / uuid_v4()", morvi_of("v1 text") / morvi_of("v4 text"), 1.3, "low"),
  target("uuid_v6() / uuid_v4()", morvi_of("v6 text") / morvi_of("v4 text"), 1.3, "low"),
  target("uuid_v7() / uuid_v4()", morvi_of("v7 text") / morvi_of("v4 text"), 1.3, "low"),
  target(sprintf("uuid_v5() / its floor (SHA extensions: %s)", if (sha_ni) "yes" else "no"),
         morvi_of("v5 text") / task_floor("v5 text"), if (sha_ni) 1.15 else 1.5, "low"),
  target("uuid_timestamp() / uuid_parse(as = \"raw\")",
         morvi_of("timestamp") / pick("timestamp", "uuid_parse(as = \"raw\")"), 1.5, "low"),
  target("uuid_validate() / floor", morvi_of("validate") / task_floor("validate"), 2, "low"),
  target("uuid_version() / floor", morvi_of("version") / task_floor("version"), 2, "low"),
  target("uuid_parse(as = \"raw\") / floor", morvi_of("parse to raw") / task_floor("parse to raw"), 2, "low"),
  target("uuid_validate() of bytes / of text", morvi_of("validate bytes") / morvi_of("validate"), 1, "low"),
  target("uuid_version() of bytes / of text", morvi_of("version bytes") / morvi_of("version"), 1, "low"),
  target("uuid_format() of bytes / floor", morvi_of("format bytes") / task_floor("format bytes"), 1.25, "low"),
  target("as_uuid() / uuid_parse(as = \"raw\")",
         pick("uuid vector from text", "as_uuid()") /
           pick("uuid vector from text", "uuid_parse(as = \"raw\")"), 1.5, "low"),
  target("as.character() of the vector / uuid_format() of bytes",
         pick("uuid vector to text", "as.character()") /
           pick("uuid vector to text", "uuid_format() of bytes"), 1.5, "low"),
  target("sort() of the vector / sort() of text",
         pick("uuid vector sort", "sort()") / pick("uuid vector sort", "sort() of text"), 2, "low"),
  target("sort() of the vector / sort(method = \"radix\") of text",
         pick("uuid vector sort", "sort()") /
           pick("uuid vector sort", "sort(method = \"radix\") of text"), 2, "low"),
  target("uuid_timestamp() of the vector / of bytes",
         pick("uuid vector timestamp", "uuid_timestamp()") /
           pick("uuid vector timestamp", "uuid_timestamp() of bytes"), 1, "low"),
  target(sprintf("uuid::UUIDgenerate(FALSE) / uuid_v4() (%s)", morvi_path),
         pick("v4 text", "uuid::UUIDgenerate(FALSE)") / morvi_of("v4 text"),
         if (fast_path) 6 else 2, "high"),
  if (fast_path) {
    target("uuid::UUIDgenerate(TRUE) / uuid_v1() (vdso)",
           pick("v1 text", "uuid::UUIDgenerate(TRUE)") / morvi_of("v1 text"), 1, "high")
  },
  target("uuid::UUIDvalidate / uuid_validate()",
         pick("validate", "uuid::UUIDvalidate") / morvi_of("validate"), 8, "high"),
  target("uuid::UUIDparse(raw) / uuid_parse(as = \"raw\")",
         pick("parse to raw", "uuid::UUIDparse(raw)") / morvi_of("parse to raw"), 2, "high")
)
targets <- rbind(targets, data.frame(
  target = "largest mem_alloc over the result, any morvi call but sort()", measured = bytes_text(excess_max),
  limit = "a constant", met = ifelse(excess_max <= 4096, "yes", "no"), check.names = FALSE))

scaling$row <- paste(scaling$task, scaling$who, sep = " · ")
scaling_wide <- do.call(rbind, lapply(split(scaling, scaling$row), function(d) {
  d <- d[order(d$n), ]
  row <- as.list(time_text(d$per_uuid))
  names(row) <- sprintf("n = 1e%d", as.integer(round(log10(d$n))))
  measured <- which(!is.na(d$mem_alloc))
  last <- measured[length(measured)]
  data.frame(task = d$task[1], contender = d$who[1], row,
             "largest / smallest" = ratio_text(max(d$per_uuid) / min(d$per_uuid)),
             "mem_alloc per UUID" = if (length(last)) {
               sprintf("%s at n = 1e%d", bytes_text(d$mem_alloc[last] / d$n[last]),
                       as.integer(round(log10(d$n[last]))))
             } else "",
             check.names = FALSE)
}))
scaling_wide <- scaling_wide[order(match(scaling_wide$task, task_order),
                                   kind_order[ifelse(scaling_wide$contender == "floor", "floor", "morvi")]), ]

report <- c(
  sprintf("Measured %s on %s.", run$date, run$machine),
  run$setup,
  "",
  md_table(main_table),
  "",
  paste("\"best peer / this\": how many times faster than the fastest peer of the task (below 1:",
        "slower). \"this / floor\": time over the task's floor (bench/floor.c). \"mem_alloc\":",
        "what bench::mark counts (R vectors above 128 bytes; no contender's small CHARSXPs or",
        "raw(16)s); \"over result\": mem_alloc less the result's own vectors."),
  "",
  "Targets, as ratios in this run:",
  "",
  md_table(targets),
  "",
  if (!is.null(run$vector_size)) c(
    "Bytes per UUID held (utils::object.size / n):",
    "",
    md_table(data.frame(form = names(run$vector_size),
                        "bytes per UUID" = sprintf("%.1f", run$vector_size), check.names = FALSE)),
    ""),
  "Scaling, time per UUID (text for the generators, canonical texts for validate):",
  "",
  md_table(scaling_wide),
  if (!is.null(run$overhead)) c("", run$overhead),
  if (!is.null(run$single)) c("", run$single),
  if (!is.null(run$memory)) c("", run$memory)
)
# Sections that other scripts write (between <!-- NAME:start --> and
# <!-- NAME:end -->, such as bench/time-control.R's) are kept.
kept <- character()
if (file.exists(file.path(out_dir, "results.md"))) {
  old <- readLines(file.path(out_dir, "results.md"))
  starts <- grep("^<!-- [a-z-]+:start -->$", old)
  ends <- grep("^<!-- [a-z-]+:end -->$", old)
  for (k in seq_along(starts)) kept <- c(kept, "", old[starts[k]:ends[ends > starts[k]][1]])
}
writeLines(c("# Benchmark results", "", "Written by `Rscript bench/run.R`; do not edit.", "", report, kept),
           file.path(out_dir, "results.md"))
say("wrote", file.path(out_dir, "results.md"))

# The README shows the first row of each task, the exported function's, and
# leaves every other contender, the targets and the memory table to
# bench/results.md.
readme_report <- c(
  sprintf("Measured %s on %s.", run$date, run$machine),
  "",
  md_table(main_table[shown$kind != "floor" & !duplicated(main_table$task),
                      c("task", "contender", "path", "time per UUID", "best peer / this", "this / floor")]),
  "",
  paste("\"best peer / this\": how many times faster than the fastest peer of the task (the R",
        "packages uuid and ids, Python's uuid). \"this / floor\": time over the least that R's API",
        "and the operating system impose for the same result (bench/floor.c). Every contender,",
        "the targets, the scaling and the memory of each call: [bench/results.md](bench/results.md).")
)

if (!quick) {
  readme_path <- file.path(root, "README.md")
  readme <- readLines(readme_path)
  start <- which(readme == "<!-- bench:start -->")
  end <- which(readme == "<!-- bench:end -->")
  if (length(start) == 1 && length(end) == 1 && start < end) {
    readme <- c(readme[seq_len(start)], readme_report, readme[end:length(readme)])
    writeLines(readme, readme_path)
    say("updated", readme_path)
  } else {
    say("README.md has no <!-- bench:start --> / <!-- bench:end --> pair; left alone")
  }
}

# ---- plot ------------------------------------------------------------------------

kind_colour <- c(morvi = "#1f5fa8", floor = "#9a9a9a", uuid = "#e08a1e", ids = "#c0392b",
                 python = "#2e8b57", other = "#7b5ea7")
colour_of <- function(who, kind) {
  ifelse(kind == "morvi", kind_colour[["morvi"]],
    ifelse(kind == "floor", kind_colour[["floor"]],
      ifelse(grepl("^uuid::", who), kind_colour[["uuid"]],
        ifelse(grepl("^ids::", who), kind_colour[["ids"]],
          ifelse(grepl("^python", who), kind_colour[["python"]], kind_colour[["other"]])))))
}
png(figure, width = 2000, height = 1200, res = 150)
layout(matrix(1:2, nrow = 1), widths = c(3, 2))

# Left: one bar per task and contender, tasks top to bottom in table order.
plotted <- shown[rev(seq_len(nrow(shown))), ]
plotted <- plotted[plotted$task != "getrandom alone", ]
par(mar = c(4.5, 16, 3, 1), mgp = c(2.6, 0.7, 0))
ns <- plotted$per_uuid * 1e9
gap <- cumsum(c(0, head(plotted$task, -1) != tail(plotted$task, -1)))
y <- seq_along(ns) + gap * 0.8
xlim <- c(10^floor(log10(min(ns))), 10^ceiling(log10(max(ns) * 4)))
plot(ns, y, log = "x", xlim = xlim, ylim = range(y) + c(-0.5, 0.5), yaxt = "n", xaxt = "n",
     yaxs = "i", type = "n", xlab = "time per UUID (ns, log scale)", ylab = "",
     main = sprintf("Time per UUID, n = %s per call", format(n, big.mark = ",", scientific = FALSE)))
ticks <- 10^(log10(xlim[1]):log10(xlim[2]))
abline(v = ticks, col = "grey85")
abline(v = c(2, 5) %o% ticks, col = "grey94")
axis(1, at = ticks, labels = format(ticks, big.mark = ",", scientific = FALSE, trim = TRUE))
segments(xlim[1], y, ns, y, col = colour_of(plotted$who, plotted$kind), lwd = 8, lend = 1)
text(ns, y, time_text(plotted$per_uuid), pos = 4, cex = 0.68, offset = 0.3)
axis(2, at = y, labels = paste(plotted$task, "·", sub("^floor: .*", "floor", plotted$who)),
     las = 1, cex.axis = 0.7, tick = FALSE)
legend("bottomright", legend = c("morvi", "floor", "uuid", "ids", "python"),
       fill = kind_colour[c("morvi", "floor", "uuid", "ids", "python")], bg = "white", cex = 0.8)

# Right: time per UUID against n; flat lines are linear cost.
par(mar = c(4.5, 4.5, 3, 1))
sc_rows <- c("v4 text · morvi", "v7 text · morvi", "v4 text · floor", "validate · morvi",
             "validate · floor")
sc_col <- c("#1f5fa8", "#6aa84f", "#1f5fa8", "#cc4125", "#cc4125")
sc_lty <- c(1, 1, 2, 1, 2)
sizes <- sort(unique(scaling$n))
sy <- scaling$per_uuid * 1e9
# One decade more on top leaves room for the legend above the lines.
ylim <- c(10^floor(log10(min(sy))), 10^(ceiling(log10(max(sy))) + 1))
plot(range(sizes), ylim, log = "xy", type = "n", xaxt = "n", yaxt = "n", xlab = "n per call",
     ylab = "time per UUID (ns, log scale)", main = "Scaling")
yticks <- 10^(log10(ylim[1]):log10(ylim[2]))
abline(h = yticks, col = "grey85")
abline(h = c(2, 5) %o% yticks, col = "grey94")
abline(v = sizes, col = "grey94")
axis(1, at = sizes, labels = parse(text = sprintf("10^%d", as.integer(round(log10(sizes))))))
axis(2, at = yticks, labels = format(yticks, big.mark = ",", scientific = FALSE, trim = TRUE),
     las = 1, cex.axis = 0.85)
for (i in seq_along(sc_rows)) {
  d <- scaling[scaling$row == sc_rows[i], ]
  d <- d[order(d$n), ]
  lines(d$n, d$per_uuid * 1e9, type = "b", pch = if (sc_lty[i] == 1) 19 else 1, col = sc_col[i],
        lwd = 2, lty = sc_lty[i])
}
legend("topright", legend = sub(" · ", ", ", sc_rows), col = sc_col, lwd = 2, lty = sc_lty,
       pch = ifelse(sc_lty == 1, 19, 1), bg = "white", cex = 0.8)
invisible(dev.off())
say("wrote", figure)

cat("\n", paste(report, collapse = "\n"), "\n", sep = "")
