#!/usr/bin/env Rscript
# The morvi_uuid vector against the character vector of the same canonical
# text it holds: the calls a key column meets (match, %in%, ==, unique,
# duplicated, vctrs::vec_in, a dplyr left join), sorting against a radix sort
# of the text, `as = "uuid"` against the text result of every generator,
# as_uuid() of canonical text against uuid_validate(), and the peak memory of
# a column of each. At 1e6 and 1e7 in one run.
#
#   R_LIBS=<library with morvi> Rscript bench/uuid_column.R [--quick] [--record <library>]
#
# With --record, the sort of the class is also set beside that of the
# record of three doubles that the text replaced (its last commit, 7ca1701,
# installed into <library>): the two run alternately in child processes,
# each of which makes shuffled version 7 UUIDs and times sort(), order() and
# xtfrm() interleaved, medians of 7 runs.
#
# Contenders of a group are interleaved (each round runs every contender
# once, in a fresh random order, after a gc()); round 0 is an untimed
# warm-up, which also fills R's string cache. Medians of the rounds. Peak
# resident size is measured in child processes (VmHWM), less a child that
# only builds the input. Prints tables; asserts nothing.

args <- commandArgs(TRUE)
quick <- "--quick" %in% args
sizes <- if (quick) c(1e4L, 1e5L) else c(1e6L, 1e7L)
record_lib <- if ("--record" %in% args) normalizePath(args[match("--record", args) + 1L]) else NA_character_
suppressMessages(library(morvi))
for (pkg in c("bench", "dplyr", "vctrs")) {
  if (!requireNamespace(pkg, quietly = TRUE)) stop("package '", pkg, "' is missing")
}
set.seed(33)
q <- function(e) substitute(e)

# Medians of `rounds` interleaved rounds, in seconds, named as `contenders`.
interleave <- function(contenders, rounds, env) {
  times <- vector("list", length(contenders))
  for (r in 0:rounds) {
    for (i in sample.int(length(contenders))) {
      invisible(gc())
      if (r == 0) {
        invisible(eval(contenders[[i]], env))
        next
      }
      m <- bench::mark(exprs = list(contenders[[i]]), min_iterations = 1, max_iterations = 20,
                       min_time = 0.05, check = FALSE, memory = FALSE, filter_gc = FALSE, env = env)
      times[[i]] <- c(times[[i]], as.numeric(m$time[[1]]))
    }
  }
  setNames(vapply(times, median, 0), names(contenders))
}

# Pairs of (class, text) calls: the ratio is class / text.
pairs <- list(
  "match" = list(q(match(u, t_u)), q(match(x, t_x))),
  "%in%" = list(q(u %in% t_u), q(x %in% t_x)),
  "==" = list(q(u == t_u), q(x == t_x)),
  "unique" = list(q(unique(u)), q(unique(x))),
  "duplicated" = list(q(duplicated(u)), q(duplicated(x))),
  "vctrs::vec_in" = list(q(vctrs::vec_in(u, t_u)), q(vctrs::vec_in(x, t_x))),
  "dplyr::left_join" = list(q(dplyr::left_join(df_u, dt_u, by = "id")), q(dplyr::left_join(df_x, dt_x, by = "id")))
)
generators <- list(
  "uuid_v1" = list(q(uuid_v1(n, as = "uuid")), q(uuid_v1(n))),
  "uuid_v4" = list(q(uuid_v4(n, as = "uuid")), q(uuid_v4(n))),
  "uuid_v6" = list(q(uuid_v6(n, as = "uuid")), q(uuid_v6(n))),
  "uuid_v7" = list(q(uuid_v7(n, as = "uuid")), q(uuid_v7(n))),
  "uuid_v7(time =)" = list(q(uuid_v7(time = times, as = "uuid")), q(uuid_v7(time = times))),
  "uuid_v3" = list(q(uuid_v3(ns, names, as = "uuid")), q(uuid_v3(ns, names))),
  "uuid_v5" = list(q(uuid_v5(ns, names, as = "uuid")), q(uuid_v5(ns, names))),
  "uuid_v8" = list(q(uuid_v8(x, as = "uuid")), q(uuid_v8(x))),
  "uuid_v1_to_v6" = list(q(uuid_v1_to_v6(v1, as = "uuid")), q(uuid_v1_to_v6(v1)))
)

ratio_table <- function(pairs, rounds, env) {
  calls <- unlist(lapply(names(pairs), function(p) setNames(pairs[[p]], paste(p, c("class", "text")))),
                  recursive = FALSE)
  med <- interleave(calls, rounds, env)
  cls <- med[c(TRUE, FALSE)]
  txt <- med[c(FALSE, TRUE)]
  data.frame(call = names(pairs), class_ms = round(cls * 1e3, 2), text_ms = round(txt * 1e3, 2),
             ratio = round(cls / txt, 2), row.names = NULL)
}

# ---- the sort of the class beside the record's --------------------------------
# One child process: shuffled version 7 UUIDs from the morvi of `lib`,
# sort(), order() and xtfrm() interleaved, `runs` timed runs after one
# untimed; medians in ns per UUID.
sort_child <- function(lib, n, runs = 7L) {
  script <- paste(
    sprintf("suppressMessages(library(morvi, lib.loc = %s)); set.seed(7);", deparse(lib)),
    sprintf("u <- as_uuid(sample(uuid_v7(%d)));", n),
    "calls <- list(sort = quote(sort(u)), order = quote(order(u)), xtfrm = quote(xtfrm(u)));",
    "t <- list(sort = numeric(), order = numeric(), xtfrm = numeric());",
    sprintf("for (r in 0:%d) for (k in sample(names(calls))) {", runs),
    "  invisible(gc()); t0 <- bench::hires_time(); invisible(eval(calls[[k]]));",
    "  if (r > 0) t[[k]] <- c(t[[k]], bench::hires_time() - t0) };",
    "cat(vapply(t, median, 0))")
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(script)), stdout = TRUE)
  setNames(as.numeric(strsplit(out[length(out)], " ")[[1]]) / n * 1e9, c("sort", "order", "xtfrm"))
}

print_record_alternations <- function(n, alternations) {
  text_lib <- dirname(find.package("morvi"))
  rows <- lapply(seq_len(alternations), function(a) {
    record <- sort_child(record_lib, n)
    text <- sort_child(text_lib, n)
    data.frame(alternation = a, record = paste(round(record), collapse = " / "),
               text = paste(round(text), collapse = " / "),
               sort_ratio = round(text[["sort"]] / record[["sort"]], 2),
               order_ratio = round(text[["order"]] / record[["order"]], 2))
  })
  cat(sprintf("\nthe record (%s) and the text in alternate child processes, sort / order / xtfrm, ns per UUID\n",
              record_lib))
  print(do.call(rbind, rows), right = FALSE, row.names = FALSE)
}

cat(sprintf("%s; load average %s\n", format(Sys.time(), "%Y-%m-%d %H:%M UTC", tz = "UTC"),
            paste(scan("/proc/loadavg", what = "", n = 3, quiet = TRUE), collapse = " ")))
for (n in sizes) {
  rounds <- if (n >= 1e7) 3L else 5L
  env <- new.env()
  with(env, {
    x <- uuid_v7(n)                    # canonical text, in generation order
    t_x <- sample(x)                   # the same UUIDs shuffled: every lookup hits
    u <- as_uuid(x)
    t_u <- as_uuid(t_x)
    df_u <- data.frame(id = u, a = seq_len(n))
    dt_u <- data.frame(id = t_u, b = seq_len(n))
    df_x <- data.frame(id = x, a = seq_len(n))
    dt_x <- data.frame(id = t_x, b = seq_len(n))
    times <- 1.7e9 + seq_len(n) / 1e3
    ns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
    names <- paste0("host", seq_len(n))
    v1 <- uuid_v1(n)
  })
  env$n <- n
  cat(sprintf("\n== n = %s, %d interleaved rounds after a warm-up; medians\n",
              format(n, big.mark = ","), rounds))
  cat("\nthe class against the same canonical text as plain character\n")
  print(ratio_table(pairs, rounds, env), right = FALSE)

  env$ranks <- xtfrm(env$t_u)
  sorts <- interleave(list(
    "sort(uuid)" = q(sort(t_u)),
    "order(uuid)" = q(order(t_u)),
    "xtfrm(uuid)" = q(xtfrm(t_u)),
    "order(xtfrm(uuid)), R's part of order()" = q(order(ranks)),
    "sort(text, method = \"radix\")" = q(sort(t_x, method = "radix")),
    "order(text, method = \"radix\")" = q(order(t_x, method = "radix"))
  ), rounds, env)
  cat("\nsorting shuffled version 7 UUIDs, ns per UUID\n")
  print(round(sorts / n * 1e9, 1))
  if (!is.na(record_lib)) print_record_alternations(n, if (n >= 1e7) 2L else 3L)

  cat("\n`as = \"uuid\"` against the text result of each generator\n")
  print(ratio_table(generators, rounds, env), right = FALSE)

  cat("\nas_uuid() of canonical text against uuid_validate() of it\n")
  print(ratio_table(list("as_uuid / uuid_validate" = list(q(as_uuid(x)), q(uuid_validate(x)))), rounds, env),
        right = FALSE)
  rm(env)
  invisible(gc())
}

# ---- peak resident memory of a column ------------------------------------------
# A child that makes n UUIDs as text, or as the class, against a child that
# only starts: the column's whole cost, strings included.
peak_mib <- function(body) {
  script <- sprintf(paste(
    "suppressMessages(library(morvi)); %s; invisible(gc());",
    "s <- readLines('/proc/self/status'); cat(sub('[^0-9]*([0-9]+).*', '\\\\1',",
    "grep('^VmHWM', s, value = TRUE)))"), body)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("-e", shQuote(script)), stdout = TRUE)
  as.numeric(out[length(out)]) / 1024
}
if (file.exists("/proc/self/status")) {
  n <- max(sizes)
  base <- peak_mib("invisible(NULL)")
  peaks <- c(
    "text: uuid_v4(n)" = peak_mib(sprintf("x <- uuid_v4(%d)", n)),
    "class: uuid_v4(n, as = \"uuid\")" = peak_mib(sprintf("x <- uuid_v4(%d, as = 'uuid')", n)),
    "class: as_uuid(uuid_v4(n))" = peak_mib(sprintf("x <- as_uuid(uuid_v4(%d))", n))
  ) - base
  cat(sprintf("\npeak resident size of a column of %s UUIDs above an idle session, MiB\n",
              format(n, big.mark = ",")))
  print(round(peaks, 1))
}
