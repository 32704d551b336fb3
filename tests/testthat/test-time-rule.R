# The rule for given times: a double stands for its shortest decimal, floored
# to the layout's grid (the 100-ns tick of versions 1 and 6, the millisecond
# of version 7 and of uuid_v7_bounds(), the 1/4096-ms step of the fraction),
# checked both ways against oracle/time_rule.py, which states the rule with
# Python's exact fractions; and a clock past the end of a field.

# The oracle's counts for `seconds`, as hex text ("NA" outside the field).
rule_oracle <- function(seconds) {
  out <- system2("python3", shQuote(test_path("oracle", "time_rule.py")),
                 input = sprintf("%a", seconds), stdout = TRUE)
  cols <- do.call(rbind, strsplit(out, " ", fixed = TRUE))
  data.frame(tick = cols[, 1], millis = cols[, 2], steps = cols[, 3])
}

# The time fields of canonical texts, as hex text.
ticks_of_v6 <- function(x) paste0(substr(x, 1, 8), substr(x, 10, 13), substr(x, 16, 18))
ticks_of_v1 <- function(x) paste0(substr(x, 16, 18), substr(x, 10, 13), substr(x, 1, 8))
millis_of_v7 <- function(x) paste0(substr(x, 1, 8), substr(x, 10, 13))
steps_of_v7 <- function(x) paste0(millis_of_v7(x), substr(x, 16, 18))

# The last given time of each field and the double after it.
gregorian_last <- 103072857660.68468
v7_last <- 281474976710.65594
after <- function(x) x + 2^(floor(log2(x)) - 52)

given_times <- list(
  zero = 0, one = 1, whole = 1700000000, before_1970 = -1, integer = 1700000000L,
  date = as.Date("2024-05-01"), date_1970 = as.Date("1970-01-01"),
  date_1582 = as.Date("1582-10-15"), date_5236 = as.Date("5236-03-31"),
  posixct = as.POSIXct("2024-05-01 17:00:00", tz = "UTC"),
  posixct_fraction = .POSIXct(1700000000.1234567, tz = "UTC"),
  gregorian_start = -12219292800, before_gregorian = -12219292800.000002,
  ms_1.005 = 1.005, tick_2026 = 1767225600.123, tick_567 = 1700000000.1234567,
  before_1970_tick = -1.5e-7, five_e9 = 5e9, ten_e9 = 1e10, e11 = 1e11,
  gregorian_last = gregorian_last, past_gregorian = after(gregorian_last),
  v7_last = v7_last, past_v7 = 281474976710.656
)

seconds_of <- function(time) {
  if (inherits(time, "Date")) unclass(time) * 86400 else as.double(unclass(time))
}

test_that("given times hold the oracle's count in every layout, and read back to it", {
  skip_if(!nzchar(Sys.which("python3")), "python3 is not installed: the oracle of the rule is a Python script")
  seconds <- vapply(given_times, seconds_of, 0)
  oracle <- rule_oracle(seconds)
  layouts <- list(
    v1 = list(make = function(t) uuid_v1(time = t), field = ticks_of_v1, want = "tick", read = "counter"),
    v6 = list(make = function(t) uuid_v6(time = t), field = ticks_of_v6, want = "tick", read = "counter"),
    v7 = list(make = function(t) uuid_v7(time = t), field = millis_of_v7, want = "millis", read = "counter"),
    bounds = list(make = function(t) uuid_v7_bounds(t)$lower, field = millis_of_v7, want = "millis"),
    fraction = list(make = function(t) uuid_v7(time = t, precision = "fraction"), field = steps_of_v7,
                    want = "steps", read = "fraction")
  )
  for (layout in names(layouts)) {
    l <- layouts[[layout]]
    made <- character(length(given_times))
    for (i in seq_along(given_times)) {
      label <- paste(layout, names(given_times)[i])
      expected <- oracle[[l$want]][i]
      if (expected == "NA") {
        expect_error(l$make(given_times[[i]]), class = "morvi_error", regexp = "^`time` must lie ", info = label)
        next
      }
      made[i] <- l$make(given_times[[i]])
      expect_identical(l$field(made[i]), expected, info = label)
    }
    if (is.null(l$read)) next
    # Back: the time read from each UUID has the UUID's count under the rule.
    held <- nzchar(made)
    back <- as.numeric(uuid_timestamp(made[held], precision = l$read))
    expect_identical(rule_oracle(back)[[l$want]], oracle[[l$want]][held], info = layout)
  }
})

test_that("the examples of the rule: a decimal of a whole count keeps that count", {
  # Independent of the oracle: the counts are the decimals as written.
  expect_identical(millis_of_v7(uuid_v7(time = 1.005)), sprintf("%012x", 1005L))
  expect_identical(ticks_of_v6(uuid_v6(time = 1700000000.1234567)), "1ee833b04c29687")
  expect_identical(ticks_of_v6(uuid_v6(time = -12219292800)), "000000000000000")
  expect_identical(substr(uuid_v7(time = c(5e9, 1e10, 1e11), precision = "fraction"), 16, 18),
                   rep("000", 3))
  # The POSIXct of the issue: a whole second, its exact tick.
  t <- as.POSIXct("2024-05-01 17:00:00", tz = "UTC")
  expect_identical(ticks_of_v6(uuid_v6(time = t)), "1ef07dc3ed32800")
})

test_that("a clock past the end of a layout's field is a morvi_error; its last reading is taken", {
  skip_if_no_child_processes()
  child <- run_child(c(
    'made <- function(expr) tryCatch(expr, morvi_error = function(e) paste("error:", conditionMessage(e)))',
    'show <- function(clock, calls) {',
    '  Sys.setenv(MORVI_FAKE_REALTIME = clock)',
    '  for (call in calls) cat(made(eval(str2lang(call))), "\\n")',
    '}',
    'v7 <- c("uuid_v7()", "as.character(uuid_v7(as = \\"uuid\\"))", "uuid_v7(precision = \\"fraction\\")", "uuid_v7()")',
    'greg <- c("uuid_v6()", "uuid_v1()", "as.character(uuid_v6(as = \\"uuid\\"))")',
    'show("281474976710.655999999", v7)',
    'show("281474976710.656", v7)',
    'show("103072857660.6846975", greg)',
    'show("103072857660.6846976", greg)',
    'show("1000000000000", c(v7, greg))'
  ), preload = TRUE)
  expect_identical(child$status, 0L)
  out <- trimws(child$stdout)
  expect_length(out, 21)
  # The last reading of each field: the field's last value; the fraction
  # steps to 4095, after which the next key would wrap, and fails instead.
  expect_identical(substr(out[1:3], 1, 13), rep("ffffffff-ffff", 3))
  expect_identical(substr(out[3], 16, 18), "fff")
  expect_match(out[4], paste0("^error: The system clock could not be read as a time this UUID can hold, .*",
                              "keys made at the last time of the 48-bit millisecond field .* ran past its end"))
  expect_identical(c(ticks_of_v6(out[c(9, 11)]), ticks_of_v1(out[10])), rep("fffffffffffffff", 3))
  # One nanosecond later: no UUID, the error of a clock outside the field.
  v7_past <- paste0("^error: The system clock could not be read as a time this UUID can hold, ",
                    "so no UUID was made \\(the clock reads 281474976710\\.656000000 seconds after ",
                    "1970-01-01T00:00:00Z, past the end of the 48-bit millisecond field of version 7 ",
                    "\\(10889-08-02T05:31:50\\.655Z\\)\\)\\.$")
  expect_match(out[5:8], v7_past)
  expect_match(out[12:14], "^error: .*103072857660\\.684697600 seconds after .*60-bit time field of versions 1 and 6")
  expect_match(out[15:21], "^error: The system clock .*1000000000000\\.000000000 seconds after")
})
