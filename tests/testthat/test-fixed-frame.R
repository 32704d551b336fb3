# Registration, argument conversion and failure reporting of the call frame,
# seen through the registered entries.

test_that("entries are registered by name with their argument counts", {
  expect_identical(.Call("wrap__uuid_core_nil", FALSE, PACKAGE = "morvi"),
                   "00000000-0000-0000-0000-000000000000")
  expect_error(.Call("wrap__uuid_core_v4", 1L, PACKAGE = "morvi"), "arguments")
  expect_error(.Call("uuid_core_v4", 1L, FALSE, PACKAGE = "morvi"), "not available")
  routines <- getDLLRegisteredRoutines("morvi")$.Call
  counts <- vapply(routines, `[[`, integer(1), "numParameters")
  expect_identical(counts[["wrap__get_morvi_metadata"]], 0L)
  expect_identical(counts[["wrap__make_morvi_wrappers"]], 2L)
  expect_identical(counts[["wrap__uuid_core_v5"]], 3L)
})

test_that("conversion failures give their exact texts", {
  v4 <- function(n) morvi:::uuid_core_v4(n, FALSE)
  nil <- function(flag) morvi:::uuid_core_nil(flag)
  texts <- function(x) morvi:::uuid_core_validate(x)
  wrappers <- function(name) morvi:::wrap__make_morvi_wrappers |> (\(f) .Call(f, TRUE, name))()
  cases <- list(
    list(v4, 2.5, "Failed to convert a float to a whole number: not a whole number. Actual value received: 2.5"),
    list(v4, 2147483647.5, "Failed to convert a float to a whole number: not a whole number. Actual value received: 2147483647.5"),
    list(v4, 2147483648, "Failed to convert a float to a whole number: overflow. Actual value received: 2147483648.0"),
    list(v4, 1e10, "Failed to convert a float to a whole number: overflow. Actual value received: 10000000000.0"),
    list(v4, -1e10, "Failed to convert a float to a whole number: underflow. Actual value received: -10000000000.0"),
    list(v4, Inf, "Failed to convert a float to a whole number: overflow. Actual value received: inf"),
    list(v4, -Inf, "Failed to convert a float to a whole number: underflow. Actual value received: -inf"),
    list(v4, NaN, "Failed to convert a float to a whole number: not a whole number. Actual value received: NaN"),
    list(v4, 5e-324, "Failed to convert a float to a whole number: not a whole number. Actual value received: 5e-324"),
    list(v4, 1e16 + 0.5, "Failed to convert a float to a whole number: overflow. Actual value received: 1e16"),
    list(v4, structure(2.5, class = "%d"), "Failed to convert a float to a whole number: not a whole number. Actual value received: 2.5.set_class([\"%d\"])"),
    list(v4, structure(0.5, class = c("POSIXct", "POSIXt")), "Failed to convert a float to a whole number: not a whole number. Actual value received: 0.5.set_class([\"POSIXct\", \"POSIXt\"])"),
    list(v4, NA, "Must not be NA."),
    list(v4, NA_integer_, "Must not be NA."),
    list(v4, NA_real_, "Must not be NA."),
    list(v4, NULL, "Expected non zero length"),
    list(v4, integer(0), "Expected non zero length"),
    list(v4, c(1, 2), "Expected Scalar, got Doubles"),
    list(v4, "3", "Expected Numeric, got Strings"),
    list(v4, TRUE, "Expected Numeric, got Logicals"),
    list(v4, 1i, "Expected Numeric, got Complexes"),
    list(v4, list(1), "Expected Numeric, got List"),
    list(v4, sum, "Expected Numeric, got Builtin"),
    list(v4, as.raw(1), "Expected Numeric, got Raw"),
    list(nil, 1, "Expected Logicals got Doubles"),
    list(nil, "TRUE", "Expected Logicals got Strings"),
    list(nil, NULL, "Expected Logicals got Null"),
    list(nil, NA, "Must not be NA."),
    list(nil, NA_character_, "Must not be NA."),
    list(nil, NA_complex_, "Must not be NA."),
    list(nil, logical(0), "Expected non zero length"),
    list(nil, c(TRUE, FALSE), "Expected Scalar, got Logicals"),
    list(nil, quote(x), "Expected Logicals got Symbol"),
    list(nil, globalenv(), "Expected Logicals got Environment"),
    list(nil, function() 1, "Expected Logicals got Function"),
    list(texts, c("a", NA), "Must not be NA."),
    list(texts, 1:3, "Expected Strings got Integers"),
    list(texts, NULL, "Expected Strings got Null"),
    list(texts, list("a"), "Expected Strings got List"),
    list(texts, factor(c("a", NA), exclude = NULL), "Must not be NA."),
    list(wrappers, NA_character_, "Must not be NA."),
    list(wrappers, character(0), "Expected non zero length"),
    list(wrappers, c("a", "b"), "Expected Scalar, got Strings"),
    list(wrappers, 1, "Expected Strings got Doubles")
  )
  for (case in cases) {
    expect_error(case[[1]](case[[2]]), case[[3]], fixed = TRUE)
    message <- tryCatch(case[[1]](case[[2]]), error = conditionMessage)
    expect_identical(message, case[[3]])
  }
})

test_that("counts convert from integers, whole doubles and factors", {
  expect_length(morvi:::uuid_core_v4(3, FALSE), 3)
  expect_length(morvi:::uuid_core_v4(3L, FALSE), 3)
  expect_length(morvi:::uuid_core_v4(-0, FALSE), 0)
  expect_length(morvi:::uuid_core_v4(factor("b", levels = c("a", "b")), FALSE), 2)
})

test_that("the first bad argument decides", {
  expect_error(morvi:::uuid_core_v4("a", "b"), "^Expected Numeric, got Strings$")
  expect_error(morvi:::uuid_core_v5(1, NA, "x"), "^Expected Strings got Doubles$")
  expect_error(morvi:::uuid_core_v5("zzz", NA_character_, "x"), "^Must not be NA\\.$")
})

test_that("string arguments: factors give labels, symbols are read by name", {
  expect_identical(morvi:::uuid_core_validate(factor(c("zzz", "00000000-0000-0000-0000-000000000000"))),
                   c(FALSE, TRUE))
  expect_identical(morvi:::uuid_core_validate(character(0)), logical(0))
  generated <- .Call(morvi:::wrap__make_morvi_wrappers, FALSE, quote(abc))
  expect_match(generated, 'PACKAGE = "abc"')
})

test_that("a factor code that names no level aborts the call", {
  bad <- structure(c(1L, NA_integer_), levels = "a", class = "factor")
  expect_error(morvi:::uuid_core_validate(bad), "^User function panicked: uuid_core_validate$")
  out_of_range <- structure(5L, levels = "a", class = "factor")
  expect_error(morvi:::uuid_core_parse_raw(out_of_range), "^User function panicked: uuid_core_parse_raw$")
})

test_that("a vector served element by element converts like one in memory", {
  skip_on_cran()  # compiles a shim
  texts <- c(morvi:::uuid_core_v4(3, FALSE), "zzz", "", "urn:uuid:00000000-0000-0000-0000-000000000000")
  served <- served_strings(texts)
  expect_true(served_strings_is_altrep(served))
  expect_identical(morvi:::uuid_core_validate(served), c(TRUE, TRUE, TRUE, FALSE, FALSE, TRUE))
  expect_identical(morvi:::uuid_core_parse_string(served_strings(texts[1:3])), texts[1:3])
  expect_error(morvi:::uuid_core_version(served_strings(c(texts[1], NA))), "^Must not be NA\\.$")
})

test_that("an element that changes between the two reads aborts instead of overrunning", {
  skip_on_cran()  # compiles a shim
  # An odd count, so that the second walk reads each element in the other phase.
  texts <- morvi:::uuid_core_v4(3, FALSE)
  for (routine in c("uuid_core_validate", "uuid_core_parse_raw")) {
    out <- capture_abort(get(routine, envir = asNamespace("morvi"))(served_strings(texts, shifting = TRUE)))
    expect_identical(out$error, paste("User function panicked:", routine))
    expect_match(out$diagnostic, "an element of the character vector changed while it was read",
                 fixed = TRUE)
  }
  expect_identical(morvi:::uuid_core_validate(texts), rep(TRUE, 3))
})

test_that("an interrupt check inside a long call does not disturb the result", {
  # 2^17 values pass through two interrupt checks in the generator loop and
  # two in the builder.
  x <- morvi:::uuid_core_v4(2^17, FALSE)
  expect_length(unique(x), 2^17)
})

test_that("exhausted native memory is an R error and the session goes on", {
  skip_unless_huge_batch_is_refused()
  expect_error(morvi:::uuid_core_v4(2147483647, FALSE), "not enough memory")
  expect_length(morvi:::uuid_core_v4(2, FALSE), 2)
})

test_that("a failing random source aborts with the OS code on stderr and the session goes on", {
  skip_if_no_child_processes()
  child <- run_child(c(
    'Sys.setenv(MORVI_FAIL_GETRANDOM = "3:5")',
    'r <- tryCatch(morvi:::uuid_core_v4(5L, FALSE), error = conditionMessage)',
    'Sys.unsetenv("MORVI_FAIL_GETRANDOM")',
    'cat("error:", r, "\\n")',
    'cat("after:", length(morvi:::uuid_core_v4(4L, FALSE)), "\\n")'
  ), preload = TRUE)
  expect_identical(child$status, 0L)
  expect_true("error: User function panicked: uuid_core_v4 " %in% child$stdout)
  expect_true("after: 4 " %in% child$stdout)
  expect_true(any(grepl("could not retrieve random bytes for uuid: OS Error: 5", child$stderr, fixed = TRUE)))
})
