# Character input has one reader (src/host/character_input.h) behind the UUID
# arguments, the names of the name-based generators and the fixed routines.

test_that("a factor code that names no level is a missing element, as an NA level is", {
  # Longer than one chunk of the reader, with distinct values, so that a lost
  # offset between chunks shows.
  text <- uuid_v4(1500)
  codes <- seq_along(text)
  codes[c(2, 700, 1400)] <- c(0L, 1501L, NA)
  bad <- structure(codes, levels = text, class = "factor")
  expected_text <- replace(text, c(2, 700, 1400), NA)
  outcome <- function(expr) tryCatch(expr, error = function(e) list(class(e)[[1]], conditionMessage(e)))
  calls <- list(
    validate = function(x) uuid_validate(x), version = function(x) uuid_version(x),
    string = function(x) uuid_parse(x), format = function(x) uuid_format(x, "braced"),
    fields = function(x) uuid_parse(x, as = "fields"), vector = function(x) as.character(as_uuid(x)),
    v5_namespace = function(x) uuid_v5(x, "a"), v3_name = function(x) uuid_v3(uuid_nil(), x))
  for (call in names(calls)) {
    expect_identical(outcome(calls[[call]](bad)), outcome(calls[[call]](expected_text)), label = call)
  }
  expect_identical(is.na(uuid_v5(uuid_nil(), bad)), is.na(expected_text))
})

test_that("the fixed routines abort on a code that names no level, and the first fault decides", {
  ref <- "00000000-0000-0000-0000-000000000000"
  cases <- list(
    list(structure(c(1L, 2L, 0L), levels = c(ref, NA), class = "factor"), "^Must not be NA\\.$"),
    list(structure(c(1L, 0L, 2L), levels = c(ref, NA), class = "factor"),
         "^User function panicked: uuid_core_validate$"),
    list(structure(c(1L, NA), levels = ref, class = "factor"), "^User function panicked: uuid_core_validate$"),
    list(NA, "^Expected Strings got Logicals$")
  )
  for (case in cases) expect_error(morvi:::uuid_core_validate(case[[1]]), case[[2]])
  expect_identical(morvi:::uuid_core_validate(factor(c(ref, "x", ref))), c(TRUE, FALSE, TRUE))
})
