#!/usr/bin/env Rscript
# The cost of one call: each exported function called once per iteration of
# a byte-compiled loop, as code that makes one UUID at a time does, beside
# the native routine it calls and uuid_v4(1), the reference. The loops run
# interleaved, in a fresh random order each round; the median round counts.
# Writes bench/out/single-calls.md (bench/run.R puts it into
# bench/results.md).
#
#   Rscript bench/single-calls.R [--quick] [--installed] [--lib=DIR] [--md=FILE]
#
# --calls=K and --rounds=R set the loop's length and the number of rounds
# (--quick: 20,000 and 7).
#
# The benchmark prints and writes its numbers; it asserts nothing.

args <- commandArgs(trailingOnly = TRUE)
quick <- "--quick" %in% args
use_installed <- "--installed" %in% args
file_arg <- sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE))
root <- normalizePath(file.path(dirname(file_arg[1]), ".."))
source(file.path(root, "bench", "common.R"))

number_arg <- function(name, default) {
  given <- sub(paste0("^--", name, "="), "", grep(paste0("^--", name, "="), args, value = TRUE))
  if (length(given)) as.integer(given[1]) else default
}
calls_per_loop <- number_arg("calls", if (quick) 2e4L else 2e5L)
rounds <- number_arg("rounds", if (quick) 7L else 9L)
lib_arg <- sub("^--lib=", "", grep("^--lib=", args, value = TRUE))
md_arg <- sub("^--md=", "", grep("^--md=", args, value = TRUE))
load_morvi(root, use_installed, if (length(lib_arg)) lib_arg[1])
ns <- asNamespace("morvi")
native <- function(name) get(paste0("wrap__", name), envir = ns)

dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
x1 <- uuid_v4(1)
b1 <- uuid_v4(1, as_raw = TRUE)
u1 <- as_uuid(x1)
v1x <- uuid_v1(1)
v6x <- uuid_v6(1)
now <- Sys.time()
have_bit64 <- requireNamespace("bit64", quietly = TRUE)
v4 <- native("morvi_v4")
v4_as <- native("morvi_v4_as")
v5 <- native("morvi_v5")
v3 <- native("morvi_v3")
to_uuid <- native("morvi_uuid")

# name = list(call, its kind); the reference comes first.
cases <- list(
  "uuid_v4(1)" = list(quote(uuid_v4(1)), "exported"),
  "uuid_v4(1, as = \"uuid\")" = list(quote(uuid_v4(1, as = "uuid")), "exported"),
  "uuid_v5(dns, \"a\")" = list(quote(uuid_v5(dns, "a")), "exported"),
  "uuid_v3(dns, \"a\")" = list(quote(uuid_v3(dns, "a")), "exported"),
  "as_uuid(x1)" = list(quote(as_uuid(x1)), "exported"),
  "is_uuid(u1)" = list(quote(is_uuid(u1)), "exported"),
  "uuid_v7()" = list(quote(uuid_v7()), "exported"),
  "uuid_v7(time = now)" = list(quote(uuid_v7(time = now)), "exported"),
  "uuid_v7(precision = \"fraction\")" = list(quote(uuid_v7(precision = "fraction")), "exported"),
  "uuid_v7(as = \"uuid\")" = list(quote(uuid_v7(as = "uuid")), "exported"),
  "uuid_v6()" = list(quote(uuid_v6()), "exported"),
  "uuid_v6(time = now)" = list(quote(uuid_v6(time = now)), "exported"),
  "uuid_v1()" = list(quote(uuid_v1()), "exported"),
  "uuid_v1(node = \"0123456789ab\")" = list(quote(uuid_v1(node = "0123456789ab")), "exported"),
  "uuid_nil()" = list(quote(uuid_nil()), "exported"),
  "uuid_max(as = \"uuid\")" = list(quote(uuid_max(as = "uuid")), "exported"),
  "uuid_v8(x1)" = list(quote(uuid_v8(x1)), "exported"),
  "uuid_v7_bounds(now)" = list(quote(uuid_v7_bounds(now)), "exported"),
  "uuid_validate(x1)" = list(quote(uuid_validate(x1)), "exported"),
  "uuid_version(x1)" = list(quote(uuid_version(x1)), "exported"),
  "uuid_parse(x1)" = list(quote(uuid_parse(x1)), "exported"),
  "uuid_parse(x1, as = \"raw\")" = list(quote(uuid_parse(x1, as = "raw")), "exported"),
  "uuid_parse(b58, from = \"base58\")" = list(quote(uuid_parse(b58, from = "base58")), "exported"),
  "uuid_format(b1)" = list(quote(uuid_format(b1)), "exported"),
  "uuid_format(b1, \"base58\")" = list(quote(uuid_format(b1, "base58")), "exported"),
  "uuid_typeid(x1, \"user\")" = list(quote(uuid_typeid(x1, "user")), "exported"),
  "uuid_timestamp(x1)" = list(quote(uuid_timestamp(x1)), "exported"),
  "uuid_v1_to_v6(v1x)" = list(quote(uuid_v1_to_v6(v1x)), "exported"),
  "uuid_v6_to_v1(v6x)" = list(quote(uuid_v6_to_v1(v6x)), "exported"),
  "uuid_random_source()" = list(quote(uuid_random_source()), "exported"),
  "uuid_collision_risk(1e6, 1)" = list(quote(uuid_collision_risk(1e6, 1)), "exported"),
  ".Call(morvi_v4, 1, FALSE)" = list(quote(.Call(v4, 1, FALSE)), "native routine"),
  ".Call(morvi_v4_as, 1, FALSE, \"uuid\")" = list(quote(.Call(v4_as, 1, FALSE, "uuid")), "native routine"),
  ".Call(morvi_v5, dns, \"a\", FALSE, NULL)" = list(quote(.Call(v5, dns, "a", FALSE, NULL)), "native routine"),
  ".Call(morvi_uuid, x1)" = list(quote(.Call(to_uuid, x1)), "native routine"),
  "identity(x1)" = list(quote(identity(x1)), "floor: one closure call")
)
if (have_bit64) {
  # The halves as variables: `$` of a data frame is a method call of its own.
  halves <- uuid_parse(x1, as = "int64")
  msb <- halves$msb
  lsb <- halves$lsb
  cases[["uuid_from_int64(msb, lsb)"]] <- list(quote(uuid_from_int64(msb, lsb)),
                                              "exported")
}
b58 <- uuid_format(x1, "base58")
if (requireNamespace("uuid", quietly = TRUE)) {
  cases[["uuid::UUIDgenerate()"]] <- list(quote(uuid::UUIDgenerate()), "peer")
}

# One byte-compiled loop per case, closed over this environment.
here <- environment()
loops <- lapply(cases, function(case) {
  compiler::cmpfun(eval(bquote(function(k) {
    for (i in seq_len(k)) .(case[[1]])
    invisible(NULL)
  }), here))
})

for (loop in loops) loop(1000L)  # warm-up: byte code, symbol lookups, caches
per_call <- matrix(NA_real_, rounds, length(loops), dimnames = list(NULL, names(loops)))
for (r in seq_len(rounds)) {
  for (i in sample.int(length(loops))) {
    invisible(gc())
    per_call[r, i] <- system.time(loops[[i]](calls_per_loop))[["elapsed"]] / calls_per_loop
  }
}
median_call <- apply(per_call, 2, median)
reference <- median_call[["uuid_v4(1)"]]

table <- data.frame(call = paste0("`", names(cases), "`"),
                    kind = vapply(cases, `[[`, "", 2),
                    "time per call" = time_text(median_call),
                    "/ uuid_v4(1)" = sprintf("%.2f", median_call / reference),
                    check.names = FALSE, row.names = NULL)
md <- c("Single calls: one call per iteration of a byte-compiled loop of",
        sprintf("%s calls, %d interleaved rounds, medians (bench/single-calls.R):",
                format(calls_per_loop, big.mark = ","), rounds),
        "", md_table(table))
writeLines(md)
if (length(md_arg)) writeLines(md, md_arg[1])
