# Every failure kind of the native routines (src/host/failures.h), raised
# through the exported functions: the kind that reaches R, its class, its
# call and the start of its message. The kinds are read from the package, so
# a kind added without a row here fails the first test.

row <- function(call, message, child = NULL, native = FALSE, without_bit64 = FALSE) {
  list(call = substitute(call), message = message, child = child, native = native,
       without_bit64 = without_bit64)
}
v4_1 <- "00000000-0000-4000-8000-000000000000"
rewritten <- toupper(as_uuid(c(v4_1, "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8")))
broken_lt <- structure(as.POSIXlt("2024-01-01", tz = "UTC"), tzone = 42)

# `child` rows run in a child process with the fault shim (`child` sets its
# variables) and a 1.5 GB address space. A `native` row calls the routine
# itself, as no exported call reaches it within a test's memory: the vector
# of 2^31 strings is deferred (ALTREP) and never made.
failure_rows <- list(
  not_a_count = row(uuid_v4(-1), "`n` must be a single non-negative whole number, not -1."),
  count_too_large = row(uuid_v4(3e9), "`n` must be at most 2147483647, not 3e+09."),
  not_a_flag = row(uuid_v4(2, as_raw = NA), "`as_raw` must be TRUE or FALSE, not NA."),
  not_a_seed = row(with_uuid_seed(1.5, uuid_v4(1)), "`seed` must be a single whole number from"),
  not_a_choice = row(uuid_format(v4_1, style = "nope"),
                     "`style` must be one of \"hyphenated\", \"simple\", \"braced\", \"urn\", \"base32hex\""),
  not_a_form = row(uuid_v7_bounds(1, as = "nope"), "`as` must be one of \"string\", \"raw\", \"uuid\", not \"nope\"."),
  as_raw_with_form = row(uuid_v4(1, as_raw = TRUE, as = "string"),
                         "`as_raw` must be FALSE when `as` is \"string\", not TRUE."),
  not_a_typeid_prefix = row(uuid_typeid(v4_1, prefix = "A"), "`prefix` must be a TypeID prefix"),
  random_source_failed = row(uuid_v4(1), "The operating system's random number generator failed, so no UUID was made (",
                             child = c(MORVI_FAIL_GETRANDOM = "1:5")),
  clock_failed = row(uuid_v7(1), "The system clock could not be read as a time this UUID can hold",
                     child = c(MORVI_FAKE_REALTIME = "-5.5")),
  out_of_memory = row(uuid_v7_bounds(seq_len(2e9)), "Not enough memory for this call.", child = character()),
  too_long_vector = row(.Call(wrap__morvi_uuid_order, as.character(seq_len(2^31)), FALSE, 0L),
                        "`x` must have at most 2147483647 elements here, not 2147483648.", native = TRUE),
  not_a_time = row(uuid_v7(2, time = "x"), "`time` must be a POSIXct or Date vector"),
  time_missing = row(uuid_v7(2, time = c(1, NA)), "`time` must not contain NA, but element 2 is NA."),
  time_outside_v7 = row(uuid_v7(1, time = -1), "`time` must lie from 1970-01-01 00:00:00 UTC to 10889"),
  time_outside_gregorian = row(uuid_v1(1, time = -1e12), "`time` must lie from 1582-10-15 00:00:00 UTC"),
  time_length_mismatch = row(uuid_v7(3, time = c(1, 2)), "`time` must have length 1 or `n` (3), not length 2."),
  not_names = row(uuid_v5(v4_1, 1), "`name` must be a character vector or a list of raw vectors, not 1."),
  name_lengths_mismatch = row(uuid_v5(c(v4_1, v4_1), c("a", "b", "c")),
                              "`namespace` and `name` must have the same length, or one of them length 1, not lengths 2 and 3."),
  name_not_utf8 = row(uuid_v5(v4_1, "\xff"), "`name` must be valid UTF-8 text, but element 1 is not"),
  not_uuid_input = row(uuid_version(1), "`x` must be a character vector or UUID bytes"),
  uuid_matrix_rows_not_16 = row(uuid_format(matrix(as.raw(1:8), 4)),
                                "`x` must be a raw matrix with 16 rows, one UUID per column, not a raw matrix with 4 rows."),
  uuid_list_element_not_raw = row(uuid_format(list(as.raw(1:16), 1)),
                                  "`x` must be a list of raw vectors and NULLs, but element 2 is 1."),
  uuid_bytes_not_16 = row(uuid_format(list(as.raw(1:3))), "`x` must hold 16 bytes per UUID, but element 1 has 3 bytes."),
  not_uuid_text = row(uuid_format(c(v4_1, "zz")), "`x` must contain only UUID text, but element 2 is not: \"zz\"."),
  uuid_missing = row(uuid_parse(c(v4_1, NA), as = "fields"), "`x` must not contain NA, but element 2 is NA."),
  uuid_vector_invalid = row(uuid_format(rewritten), "`x` must be a valid <morvi_uuid> vector, but element 2 holds \"5D3F81C2"),
  not_spelled_uuid = row(uuid_parse("zz", from = "base58"), "`x` must contain only base58 text of UUIDs, but element 1"),
  not_v1_uuid = row(uuid_v1_to_v6(v4_1), "`x` must contain only version 1 UUIDs of the RFC 9562 variant"),
  not_v6_uuid = row(uuid_v6_to_v1(v4_1), "`x` must contain only version 6 UUIDs of the RFC 9562 variant"),
  int64_na_half = row(uuid_parse("00000000-0000-0000-8000-000000000000", as = "int64"),
                      "`x` must not hold a UUID with a half of -2^63"),
  not_a_node = row(uuid_v1(node = 12), "`node` must be a character vector of nodes of 12 hexadecimal digits"),
  node_invalid = row(uuid_v6(node = c("0123456789ab", "0123456789")), "`node` must hold nodes of 12 hexadecimal digits"),
  not_a_clock_seq = row(uuid_v1(clock_seq = TRUE), "`clock_seq` must be a numeric vector of whole numbers from 0 to 16383"),
  clock_seq_invalid = row(uuid_v6(clock_seq = 16384), "`clock_seq` must hold whole numbers from 0 to 16383, but element 1 is 16384."),
  argument_length_mismatch = row(uuid_v1(3, clock_seq = 1:2), "`clock_seq` must have length 1 or `n` (3), not length 2."),
  int64_lengths_mismatch = row(uuid_from_int64(bit64::as.integer64(1:2), bit64::as.integer64(1:3)),
                               "`msb` and `lsb` must have the same length, or one of them length 1, not lengths 2 and 3."),
  host_state_unavailable = row(uuid_v7(1, scope = "host"),
                               "The host's shared version 7 state could not be used, so no UUID was made (/nonexistent/",
                               child = c(MORVI_HOST_STATE_DIR = "/nonexistent")),
  prefix_without_typeid = row(uuid_parse(v4_1, prefix = "user"), "`prefix` applies only with `from = \"typeid\"`, not with `from = \"text\"`; it is \"user\"."),
  upper_case_sensitive = row(uuid_format(v4_1, "base58", upper = TRUE), "`upper` must be FALSE with `style = \"base58\"`, whose letters are case-sensitive."),
  host_scope_with_time = row(uuid_v7(time = 1, scope = "host"), "`scope = \"host\"` orders the UUIDs made at the clock's time, so `time` must be NULL."),
  time_unreadable = row(uuid_v7(time = broken_lt), "`time` must be a time R can read, but this POSIXlt vector is not: "),
  needs_bit64 = row(uuid_parse("00000000-0000-4000-8000-000000000000", as = "int64"), "`as = \"int64\"` needs the bit64 package, which is not installed", child = character(), without_bit64 = TRUE),
  fraction_of_ulid = row(uuid_timestamp("01H455VB4PEX5VSKNK084SN02Q", precision = "fraction", from = "ulid"), "`precision = \"fraction\"` reads version 7 UUIDs only, not ULIDs"),
  not_int64 = row(uuid_from_int64(1, bit64::as.integer64(1)), "`msb` must be a bit64::integer64 vector, not 1.")
)

# What R sees of a call's error; the calls read v4_1 and rewritten from here.
rows_env <- environment()
caught <- function(call, env = rows_env) {
  e <- tryCatch({
    eval(call, env)
    NULL
  }, error = identity)
  if (is.null(e)) return(list(class = "none"))
  list(class = class(e), kind = e$kind, call = conditionCall(e), message = conditionMessage(e))
}

expect_row <- function(kind, seen) {
  expected <- failure_rows[[kind]]
  expect_identical(seen$class, c("morvi_error", "error", "condition"), label = kind)
  expect_identical(seen$kind, kind, label = kind)
  expect_identical(seen$call, if (!expected$native) expected$call, label = kind)
  expect_true(startsWith(seen$message, expected$message), label = paste(kind, ":", seen$message))
}

test_that("every failure kind has a row, and every row a kind", {
  kinds <- morvi:::native_tables$failure_kinds
  expect_setequal(names(failure_rows), names(kinds))
  # Each kind's wording function is one of the package's.
  ns <- asNamespace("morvi")
  expect_true(all(vapply(kinds, function(f) is.function(ns[[f]]), TRUE)))
})

test_that("each kind reaches R from the exported function that raised it", {
  skip_if_not_installed("bit64")
  for (kind in names(Filter(function(r) is.null(r$child), failure_rows))) {
    env <- if (failure_rows[[kind]]$native) asNamespace("morvi") else rows_env
    expect_row(kind, caught(failure_rows[[kind]]$call, env))
  }
})

test_that("the kinds of the operating system's sources and of memory, in a child", {
  skip_if_no_child_processes()
  rows <- Filter(function(r) !is.null(r$child), failure_rows)
  input <- tempfile(fileext = ".rds")
  output <- tempfile(fileext = ".rds")
  saveRDS(rows, input)
  script <- tempfile(fileext = ".R")
  # A library ahead of the others whose bit64 cannot be loaded: R finds it
  # first, as it would find no bit64 at all.
  no_bit64 <- tempfile("no-bit64-")
  dir.create(file.path(no_bit64, "bit64"), recursive = TRUE)
  writeLines(c("Package: bit64", "Version: 0.0"), file.path(no_bit64, "bit64", "DESCRIPTION"))
  writeLines(c(
    "library(morvi)",
    sprintf("rows <- readRDS(%s)", deparse(input)),
    "seen <- lapply(rows, function(r) {",
    "  if (length(r$child)) do.call(Sys.setenv, as.list(r$child))",
    sprintf("  if (isTRUE(r$without_bit64)) .libPaths(c(%s, .libPaths()))", deparse(no_bit64)),
    "  on.exit(Sys.unsetenv(names(r$child)))",
    "  e <- tryCatch({ eval(r$call, globalenv()); NULL }, error = identity)",
    "  if (is.null(e)) list(class = 'none')",
    "  else list(class = class(e), kind = e$kind, call = conditionCall(e), message = conditionMessage(e))",
    "})",
    sprintf("saveRDS(seen, %s)", deparse(output))
  ), script)
  command <- sprintf("ulimit -v 1500000 && exec %s --vanilla %s",
                     shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script))
  status <- system2("bash", c("-c", shQuote(command)), stdout = FALSE, stderr = FALSE,
                    env = child_env(preload = TRUE, env = character()))
  expect_identical(status, 0L)
  seen <- readRDS(output)
  for (kind in names(rows)) expect_row(kind, seen[[kind]])
})

test_that("an unknown kind is an internal error, not a caller's failure", {
  e <- tryCatch(morvi:::native_failure("no_such_kind", "x", NULL, 0, "detail"), error = identity)
  expect_s3_class(e, "morvi_internal_error")
  expect_false(inherits(e, "morvi_error"))
  expect_identical(conditionMessage(e), "Internal error in morvi: unknown failure kind \"no_such_kind\" (detail).")
})
