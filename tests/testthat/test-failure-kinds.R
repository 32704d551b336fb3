# Every failure kind of the package (src/host/failures.h), found natively or
# in R, raised through the exported functions and caught by its class
# `morvi_error_<kind>`, as a caller catches it: its classes, its fields
# `kind`, `arg` and `element`, its call and the start of its message. The
# kinds are read from the package, so a kind added without a row here fails
# the first test.

# `arg` and `element` are the fields the condition must carry (NULL for
# none); `seen_call` the call it must give when that is not `call` itself.
row <- function(call, message, arg = NULL, element = NULL, child = NULL, native = FALSE,
                no_bit64 = FALSE, seen_call = substitute(call)) {
  list(call = substitute(call), message = message, arg = arg, element = element, child = child,
       native = native, no_bit64 = no_bit64, seen_call = seen_call)
}
v4_1 <- "00000000-0000-4000-8000-000000000000"
rewritten <- toupper(as_uuid(c(v4_1, "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8")))
b58 <- uuid_format(v4_1, "base58")
# A POSIXlt vector whose time zone R cannot read.
broken_lt <- as.POSIXlt("2024-01-01", tz = "UTC")
attr(broken_lt, "tzone") <- 42

# `child` rows run in a child process with the fault shim (`child` sets its
# variables) and a 1.5 GB address space; a `no_bit64` row there sees a
# library without bit64. A `native` row calls the routine itself, as no
# exported call reaches it within a test's memory: the vector of 2^31
# strings is deferred (ALTREP) and never made.
failure_rows <- list(
  not_a_count = row(uuid_v4(-1), "`n` must be a single non-negative whole number, not -1.", "n"),
  count_too_large = row(uuid_v4(3e9), "`n` must be at most 2147483647, not 3e+09.", "n"),
  not_a_flag = row(uuid_v4(2, as_raw = NA), "`as_raw` must be TRUE or FALSE, not NA.", "as_raw"),
  not_a_seed = row(with_uuid_seed(1.5, uuid_v4(1)), "`seed` must be a single whole number from", "seed"),
  not_a_choice = row(uuid_format(v4_1, style = "nope"),
                     "`style` must be one of \"hyphenated\", \"simple\", \"braced\", \"urn\", \"base32hex\"", "style"),
  not_a_form = row(uuid_v7_bounds(1, as = "nope"), "`as` must be one of \"string\", \"raw\", \"uuid\", not \"nope\".", "as"),
  as_raw_with_form = row(uuid_v4(1, as_raw = TRUE, as = "string"),
                         "`as_raw` must be FALSE when `as` is \"string\", not TRUE.", "as_raw"),
  not_a_typeid_prefix = row(uuid_typeid(v4_1, prefix = "A"), "`prefix` must be a TypeID prefix", "prefix"),
  random_source_failed = row(uuid_v4(1), "The operating system's random number generator failed, so no UUID was made (",
                             child = c(MORVI_FAIL_GETRANDOM = "1:5")),
  clock_failed = row(uuid_v7(1), "The system clock could not be read as a time this UUID can hold",
                     child = c(MORVI_FAKE_REALTIME = "-5.5")),
  out_of_memory = row(uuid_v7_bounds(seq_len(2e9)), "Not enough memory for this call.", child = character()),
  too_long_vector = row(.Call(wrap__morvi_uuid_order, as.character(seq_len(2^31)), FALSE, 0L),
                        "`x` must have at most 2147483647 elements here, not 2147483648.", "x", native = TRUE),
  not_a_time = row(uuid_v7(2, time = "x"), "`time` must be a POSIXct or Date vector", "time"),
  time_missing = row(uuid_v7(2, time = c(1, NA)), "`time` must not contain NA, but element 2 is NA.", "time", 2),
  time_outside_v7 = row(uuid_v7(1, time = -1), "`time` must lie from 1970-01-01 00:00:00 UTC to 10889", "time", 1),
  time_outside_gregorian = row(uuid_v1(1, time = -1e12), "`time` must lie from 1582-10-15 00:00:00 UTC", "time", 1),
  time_length_mismatch = row(uuid_v7(3, time = c(1, 2)), "`time` must have length 1 or `n` (3), not length 2.", "time"),
  not_names = row(uuid_v5(v4_1, 1), "`name` must be a character vector or a list of raw vectors, not 1.", "name"),
  name_lengths_mismatch = row(uuid_v5(c(v4_1, v4_1), c("a", "b", "c")),
                              "`namespace` and `name` must have the same length, or one of them length 1, not lengths 2 and 3.",
                              "namespace"),
  name_not_utf8 = row(uuid_v5(v4_1, c("a", "\xff")), "`name` must be valid UTF-8 text, but element 2 is not", "name", 2),
  not_uuid_input = row(uuid_version(1), "`x` must be a character vector or UUID bytes", "x"),
  uuid_matrix_rows_not_16 = row(uuid_format(matrix(as.raw(1:8), 4)),
                                "`x` must be a raw matrix with 16 rows, one UUID per column, not a raw matrix with 4 rows.", "x"),
  uuid_list_element_not_raw = row(uuid_format(list(as.raw(1:16), 1)),
                                  "`x` must be a list of raw vectors and NULLs, but element 2 is 1.", "x", 2),
  uuid_bytes_not_16 = row(uuid_format(list(as.raw(1:16), as.raw(1:3))),
                          "`x` must hold 16 bytes per UUID, but element 2 has 3 bytes.", "x", 2),
  not_uuid_text = row(uuid_format(c(v4_1, "zz")), "`x` must contain only UUID text, but element 2 is not: \"zz\".", "x", 2),
  uuid_missing = row(uuid_parse(c(v4_1, NA), as = "fields"), "`x` must not contain NA, but element 2 is NA.", "x", 2),
  uuid_vector_invalid = row(uuid_format(rewritten), "`x` must be a valid <morvi_uuid> vector, but element 2 holds \"5D3F81C2",
                            "x", 2),
  not_spelled_uuid = row(uuid_parse(c(b58, "zz"), from = "base58"),
                         "`x` must contain only base58 text of UUIDs, but element 2", "x", 2),
  not_v1_uuid = row(uuid_v1_to_v6(v4_1), "`x` must contain only version 1 UUIDs of the RFC 9562 variant", "x", 1),
  not_v6_uuid = row(uuid_v6_to_v1(v4_1), "`x` must contain only version 6 UUIDs of the RFC 9562 variant", "x", 1),
  int64_na_half = row(uuid_parse(c("5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8", v4_1), as = "int64"),
                      "`x` must not hold a UUID with a half of -2^63", "x", 2),
  not_a_node = row(uuid_v1(node = 12), "`node` must be a character vector of nodes of 12 hexadecimal digits", "node"),
  node_invalid = row(uuid_v6(2, node = c("0123456789ab", "0123456789")), "`node` must hold nodes of 12 hexadecimal digits",
                     "node", 2),
  not_a_clock_seq = row(uuid_v1(clock_seq = TRUE), "`clock_seq` must be a numeric vector of whole numbers from 0 to 16383",
                        "clock_seq"),
  clock_seq_invalid = row(uuid_v6(2, clock_seq = c(1, 16384)),
                          "`clock_seq` must hold whole numbers from 0 to 16383, but element 2 is 16384.", "clock_seq", 2),
  argument_length_mismatch = row(uuid_v1(3, clock_seq = 1:2), "`clock_seq` must have length 1 or `n` (3), not length 2.",
                                 "clock_seq"),
  int64_lengths_mismatch = row(uuid_from_int64(bit64::as.integer64(1:2), bit64::as.integer64(1:3)),
                               "`msb` and `lsb` must have the same length, or one of them length 1, not lengths 2 and 3.",
                               "msb"),
  host_state_unavailable = row(uuid_v7(1, scope = "host"),
                               "The host's shared version 7 state could not be used, so no UUID was made (/nonexistent/",
                               child = c(MORVI_HOST_STATE_DIR = "/nonexistent")),
  # Found in R.
  not_amounts = row(uuid_collision_risk(hosts = -1), "`hosts` must be a numeric vector of finite numbers at least 1, not -1.",
                    "hosts"),
  host_scope_with_time = row(uuid_v7(1, time = 1, scope = "host"),
                             "`scope = \"host\"` orders the UUIDs made at the clock's time, so `time` must be NULL.", "time"),
  fraction_of_ulid = row(uuid_timestamp(v4_1, from = "ulid", precision = "fraction"),
                         "`precision = \"fraction\"` reads version 7 UUIDs only, not ULIDs", "precision"),
  time_unreadable = row(uuid_v7(time = broken_lt), "`time` must be a time R can read, but this POSIXlt vector is not: ", "time"),
  prefix_without_typeid = row(uuid_parse(v4_1, prefix = "a"),
                              "`prefix` applies only with `from = \"typeid\"`, not with `from = \"text\"`; it is \"a\".",
                              "prefix"),
  bit64_missing = row(uuid_parse(v4_1, as = "int64"), "`as = \"int64\"` needs the bit64 package, which is not installed",
                      child = character(), no_bit64 = TRUE),
  not_int64 = row(uuid_from_int64(1, 2), "`msb` must be a bit64::integer64 vector, not 1.", "msb"),
  upper_with_style = row(uuid_format(v4_1, "base58", upper = TRUE),
                         "`upper` must be FALSE with `style = \"base58\"`, whose letters are case-sensitive.", "upper"),
  code_missing = row(with_uuid_seed(1), "`code` must be given: the code to run with the seeded stream.", "code"),
  envir_not_running = row(local_uuid_seed(1, envir = globalenv()),
                          "`envir` must be the environment of a running function, not the global environment.", "envir"),
  uuid_no_levels = row(`levels<-`(as_uuid(v4_1), "a"), "A <morvi_uuid> vector has no levels; make a factor with factor(x).",
                       seen_call = quote(`levels<-.morvi_uuid`(as_uuid(v4_1), "a"))),
  not_a_flag_or_na = row(sort(as_uuid(v4_1), na.last = "a"), "`na.last` must be TRUE, FALSE or NA, not \"a\".", "na.last"),
  uuid_not_combinable = row(c(as_uuid(v4_1), 1), "Can't combine argument 1 <uuid> and argument 2 <double>.")
)

# What R sees of a call's error, caught by the kind's class as a caller
# would catch it; an error of another class is caught as "uncaught".
# The calls read v4_1 and the other values from here.
rows_env <- environment()
caught <- function(kind, call, env = rows_env) {
  handlers <- list(identity, function(e) list(uncaught = conditionMessage(e)))
  names(handlers) <- c(paste0("morvi_error_", kind), "error")
  e <- do.call(tryCatch, c(list(quote({
    eval(call, env)
    NULL
  })), handlers))
  if (is.null(e)) return(list(class = "none"))
  if (!inherits(e, "condition")) return(list(class = "uncaught", message = e$uncaught))
  list(class = class(e), kind = e$kind, arg = e$arg, element = e$element, call = conditionCall(e),
       message = conditionMessage(e))
}

expect_row <- function(kind, seen) {
  expected <- failure_rows[[kind]]
  expect_identical(seen$class, c(paste0("morvi_error_", kind), "morvi_error", "error", "condition"),
                   label = paste(kind, ":", seen$message))
  expect_identical(seen$kind, kind, label = kind)
  expect_identical(seen$arg, expected$arg, label = paste(kind, "arg"))
  expect_identical(seen$element, if (!is.null(expected$element)) as.double(expected$element),
                   label = paste(kind, "element"))
  expect_identical(seen$call, if (!expected$native) expected$seen_call, label = kind)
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
    expect_row(kind, caught(kind, failure_rows[[kind]]$call, env))
  }
})

test_that("the kinds of the operating system's sources, of memory and of a missing package, in a child", {
  skip_if_no_child_processes()
  rows <- Filter(function(r) !is.null(r$child), failure_rows)
  input <- tempfile(fileext = ".rds")
  output <- tempfile(fileext = ".rds")
  saveRDS(list(rows = rows, v4_1 = v4_1, caught = caught), input)
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(morvi)",
    sprintf("given <- readRDS(%s)", deparse(input)),
    "env <- list2env(list(v4_1 = given$v4_1))",
    "caught <- given$caught",
    "seen <- Map(function(kind, r) {",
    "  if (length(r$child)) do.call(Sys.setenv, as.list(r$child))",
    "  on.exit(Sys.unsetenv(names(r$child)))",
    "  if (r$no_bit64) {",
    "    libs <- .libPaths()",
    "    on.exit(.libPaths(libs), add = TRUE)",
    "    .libPaths(tempfile(), include.site = FALSE)",
    "    if (isNamespaceLoaded('bit64') || requireNamespace('bit64', quietly = TRUE)) return(list(class = 'bit64 found'))",
    "  }",
    "  caught(kind, r$call, env)",
    "}, names(given$rows), given$rows)",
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

# The issue's own example and its like: the same failure, whether R or the
# native routine finds it, is the same kind in the same words.
test_that("a failure found in R and its native twin are one kind", {
  twins <- list(
    not_a_form = list(quote(uuid_v7(1, as = "nope")), quote(uuid_v4(1, as = "nope"))),
    not_a_flag = list(quote(uuid_validate(v4_1, strict = NA)), quote(uuid_v4(1, as_raw = NA))),
    as_raw_with_form = list(quote(uuid_v7(1, as_raw = TRUE, as = "string")),
                            quote(uuid_v4(1, as_raw = TRUE, as = "string")))
  )
  for (kind in names(twins)) {
    seen <- lapply(twins[[kind]], function(call) caught(kind, call))
    for (s in seen) expect_identical(s$kind, kind, label = paste(kind, ":", s$message))
    expect_identical(sub("^`[a-z_]+`", "", seen[[1]]$message), sub("^`[a-z_]+`", "", seen[[2]]$message),
                     label = kind)
  }
})

# A failure raised in R outside abort_kind() would carry no kind: the
# package's functions call stop() only there, or to raise a condition
# again as it was (stop(e)).
test_that("the package raises its failures only through abort_kind()", {
  ns <- asNamespace("morvi")
  stops <- function(x) {
    if (is.function(x)) return(c(stops(formals(x)), stops(body(x))))
    if (!is.call(x) && !is.pairlist(x)) return(list())
    here <- if (is.call(x) && identical(x[[1L]], as.name("stop"))) list(x)
    c(here, unlist(lapply(as.list(x), stops), recursive = FALSE))
  }
  funs <- Filter(function(name) is.function(ns[[name]]), ls(ns, all.names = TRUE))
  funs <- setdiff(funs, "abort_kind")
  calls <- unlist(lapply(funs, function(name) stops(ns[[name]])), recursive = FALSE)
  expect_true(length(calls) > 0)
  for (call in calls) {
    expect_true(length(call) == 2L && is.name(call[[2L]]), label = deparse(call))
  }
  expect_false(exists("abort_arg", envir = ns, inherits = FALSE))
})

test_that("an unknown kind is an internal error, not a caller's failure", {
  e <- tryCatch(morvi:::native_failure("no_such_kind", "x", NULL, 0, "detail"), error = identity)
  expect_s3_class(e, "morvi_internal_error")
  expect_false(inherits(e, "morvi_error"))
  expect_identical(conditionMessage(e), "Internal error in morvi: unknown failure kind \"no_such_kind\" (detail).")
})

# A comparison reads its other operand as UUIDs through as_uuid(): the
# refusal names that operand, in the message and in `arg`; a type that
# cannot combine with UUIDs is refused as c() refuses it.
test_that("a refusal inside a comparison names the operand, and is a kind", {
  seen <- caught("not_uuid_text", quote(as_uuid(v4_1) == c(v4_1, "zz")))
  expect_identical(seen[c("arg", "element", "call")], list(arg = "e2", element = 2, call = quote(as_uuid(v4_1) == c(v4_1, "zz"))))
  expect_identical(seen$message, "`e2` must contain only UUID text, but element 2 is not: \"zz\".")
  seen <- caught("uuid_not_combinable", quote(1 < as_uuid(v4_1)))
  expect_identical(seen$class[[1L]], "morvi_error_uuid_not_combinable")
  expect_identical(seen$call, quote(1 < as_uuid(v4_1)))
  expect_identical(seen$message, "Can't combine `e1` <double> and `e2` <uuid>.")
  seen <- caught("uuid_not_combinable", quote(as_uuid(v4_1) != NULL))
  expect_identical(seen$message, "Can't combine `e1` <uuid> and `e2` <NULL>.")
})
