#!/usr/bin/env Rscript
# What an exported function costs over the native routine it calls: each pair
# is timed on the same input, interleaved, at n = 1e6 (1e4 with --quick).
# Writes bench/out/overhead.md (bench/run.R puts it into bench/results.md).
#
#   Rscript bench/overhead.R [--quick] [--installed] [--lib=DIR] [--md=FILE]
#
# A pair whose exported function does not exist in the package under test is
# left out. The benchmark prints and writes its numbers; it asserts nothing.

args <- commandArgs(trailingOnly = TRUE)
quick <- "--quick" %in% args
use_installed <- "--installed" %in% args
file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))

n <- if (quick) 1e4L else 1e6L
rounds <- if (quick) 3L else 7L
lib_arg <- sub("^--lib=", "", grep("^--lib=", args, value = TRUE))
md_arg <- sub("^--md=", "", grep("^--md=", args, value = TRUE))
load_morvi(root, use_installed, if (length(lib_arg)) lib_arg[1])
ns <- asNamespace("morvi")
# The routine's registered symbol, looked up now so that no lookup is timed
# (NULL when the package has no such routine).
native <- function(name) {
  symbol <- paste0("wrap__", name)
  if (exists(symbol, envir = ns, inherits = FALSE)) get(symbol, envir = ns) else NULL
}

set.seed(20261222)
texts <- uuid_v4(n)
v7_texts <- uuid_v7(n)
v1_texts <- uuid_v1(n)
v6_texts <- uuid_v6(n)
bytes <- uuid_v4(n, as_raw = TRUE)
dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
names_short <- sprintf("item%06d", seq_len(n) - 1L)
namespaces <- uuid_v4(n)
times <- .POSIXct(1.7e9 + seq_len(n) / 1000, tz = "UTC")

# exported call, native call; both evaluated in this environment.
q <- function(e) substitute(e)
b <- function(e) eval(substitute(bquote(e)), parent.frame())
pairs <- list(
  list("uuid_v4(n)", q(uuid_v4(n)), b(.Call(.(native("morvi_v4")), n, FALSE))),
  list("uuid_v4(n, as_raw = TRUE)", q(uuid_v4(n, as_raw = TRUE)), b(.Call(.(native("morvi_v4")), n, TRUE))),
  list("uuid_v1(n)", q(uuid_v1(n)), b(.Call(.(native("morvi_v1")), n, FALSE))),
  list("uuid_v6(n)", q(uuid_v6(n)), b(.Call(.(native("morvi_v6")), n, FALSE))),
  list("uuid_v7(n)", q(uuid_v7(n)), b(.Call(.(native("morvi_v7")), n, FALSE))),
  list("uuid_v7(n, time = t)", q(uuid_v7(n, time = times)),
       b(.Call(.(native("morvi_v7_at")), n, FALSE, times))),
  list("uuid_v5(ns, names)", q(uuid_v5(dns, names_short)),
       b(.Call(.(native("morvi_v5")), dns, names_short, FALSE, NULL))),
  list("uuid_v5(n namespaces, names)", q(uuid_v5(namespaces, names_short)),
       b(.Call(.(native("morvi_v5")), namespaces, names_short, FALSE, NULL))),
  list("uuid_v3(ns, names)", q(uuid_v3(dns, names_short)),
       b(.Call(.(native("morvi_v3")), dns, names_short, FALSE, NULL))),
  list("uuid_v8(bytes)", q(uuid_v8(bytes)), b(.Call(.(native("morvi_uuid_v8")), bytes, FALSE, NULL, "rfc"))),
  list("uuid_validate(text)", q(uuid_validate(texts)), b(.Call(.(native("morvi_validate")), texts))),
  list("uuid_validate(bytes)", q(uuid_validate(bytes)), b(.Call(.(native("morvi_validate")), bytes))),
  list("uuid_version(text)", q(uuid_version(texts)), b(.Call(.(native("morvi_version")), texts))),
  list("uuid_parse(text)", q(uuid_parse(texts)), b(.Call(.(native("morvi_parse_string")), texts))),
  list("uuid_parse(text, as = \"raw\")", q(uuid_parse(texts, as = "raw")),
       b(.Call(.(native("morvi_parse_raw")), texts))),
  list("uuid_parse(text, as = \"fields\")", q(uuid_parse(texts, as = "fields")),
       b(.Call(.(native("morvi_parse_fields")), texts))),
  list("uuid_format(bytes)", q(uuid_format(bytes)),
       b(.Call(.(native("morvi_format")), bytes, "hyphenated", FALSE))),
  list("uuid_timestamp(v7 text)", q(uuid_timestamp(v7_texts)),
       b(.Call(.(native("morvi_timestamp")), v7_texts))),
  list("uuid_v1_to_v6(text)", q(uuid_v1_to_v6(v1_texts)),
       b(.Call(.(native("morvi_uuid_v1_to_v6")), v1_texts, NULL, "text", "rfc"))),
  list("uuid_v6_to_v1(text)", q(uuid_v6_to_v1(v6_texts)),
       b(.Call(.(native("morvi_uuid_v6_to_v1")), v6_texts, NULL, "text", "rfc")))
)
# The exported function must exist, and so must the routine its body calls.
usable <- vapply(pairs, function(p) {
  fun <- all.names(p[[2]])[1]
  exists(fun, envir = ns, inherits = FALSE) &&
    tryCatch({ eval(p[[3]]); eval(p[[2]]); TRUE }, error = function(e) {
      say("left out:", p[[1]], "-", conditionMessage(e))
      FALSE
    })
}, TRUE)
pairs <- pairs[usable]

rows <- lapply(pairs, function(p) {
  t <- interleave(list(exported = p[[2]], native = p[[3]]), rounds = rounds, env = environment())
  data.frame(call = p[[1]], exported = t[["exported"]], native = t[["native"]],
             stringsAsFactors = FALSE)
})
table <- do.call(rbind, rows)
table$ratio <- table$exported / table$native

# The fixed cost of a call without a vector: nil and max.
fixed <- interleave(list(exported = q(uuid_nil()), native = b(.Call(.(native("morvi_uuid_nil")), FALSE, NULL))),
                    rounds = rounds, env = environment(), min_time = 0.2)

lines <- c(
  sprintf("Exported functions over the native routines they call, n = %s, medians of %d interleaved rounds after a warm-up.",
          format(n, big.mark = ",", scientific = FALSE), rounds),
  "",
  md_table(data.frame(call = table$call,
                      "exported, per element" = time_text(table$exported / n),
                      "native, per element" = time_text(table$native / n),
                      "exported / native" = sprintf("%.3f", table$ratio),
                      "at most 1.1" = ifelse(table$ratio <= 1.1, "yes", "no"),
                      check.names = FALSE)),
  "",
  sprintf(paste("Calls without a vector: `uuid_nil()` takes %s per call, its routine alone %s;",
                "the difference is the cost of calling an R function."),
          time_text(fixed[["exported"]]), time_text(fixed[["native"]]))
)
out_dir <- file.path(root, "bench", "out")
dir.create(out_dir, showWarnings = FALSE, recursive = TRUE)
writeLines(lines, if (length(md_arg)) md_arg[1] else file.path(out_dir, "overhead.md"))
cat(lines, sep = "\n")
