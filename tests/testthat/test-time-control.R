# Time under the caller's control: versions 1 and 6 at given times, and
# version 7 with the sub-millisecond fraction, from the clock and at given
# times.

# The last time in the range of versions 1 and 6 (its tick is 2^60 - 176;
# the double after it reads as a tick past the field), and the double after
# a positive double.
gregorian_end <- 103072857660.68468
next_double <- function(x) x + 2^(floor(log2(x)) - 52)

# The clock sequence of version 1 or 6 texts.
clock_seq_of <- function(x) bitwAnd(strtoi(substr(x, 20, 23), 16L), 0x3fffL)
# The 12 bits after the millisecond of version 7 texts.
fraction_bits_of <- function(x) strtoi(substr(x, 16, 18), 16L)

test_that("v1 and v6 at given times give back each time's tick, across the range", {
  set.seed(26)
  # Ticks below 2^53 (1941 to 1998) as doubles, exactly each tick's own.
  ticks <- floor(runif(2000, -2^53, 2^53))
  t <- c(ticks / 1e7, 1700000000.1234567, 0, -1e-7, 1.0000001,
         -12219292800, gregorian_end)
  for (make in list(uuid_v1, uuid_v6)) {
    ids <- make(time = t)
    expect_length(ids, length(t))
    expect_identical(as.numeric(uuid_timestamp(ids)), t)
  }
  # Random times: the tick given back is not after the time, and lies less
  # than a tick and half a spacing of doubles before it.
  between <- runif(2000, -12219292800, 103072857660)
  back <- as.numeric(uuid_timestamp(uuid_v6(time = between)))
  expect_true(all(back <= between & between - back < 1e-7 + 2^(floor(log2(abs(between))) - 53)))
  # POSIXct and integer seconds give the same ticks as their doubles.
  when <- as.POSIXct(c("1582-10-15 00:00:00", "1999-12-31 23:59:59.5", "2024-05-01"), tz = "UTC")
  expect_identical(uuid_timestamp(uuid_v1(time = when)), when)
  expect_identical(as.numeric(uuid_timestamp(uuid_v6(time = c(-5L, 1700000000L)))), c(-5, 1700000000))
})

test_that("v1 and v6 made at the same times convert into each other", {
  t <- c(-12219292800, -1e-7, 1700000000.1234567, 103072857660.68)
  v1 <- uuid_v1(time = t)
  v6 <- uuid_v6(time = t)
  time_part <- function(x) substr(x, 1, 18)
  expect_identical(time_part(uuid_v1_to_v6(v1)), time_part(v6))
  expect_identical(time_part(uuid_v6_to_v1(v6)), time_part(v1))
  expect_identical(uuid_timestamp(v1), uuid_timestamp(v6))
  # v6 at given times sorts by time; v1 does not need to.
  expect_identical(order(uuid_v6(time = rev(t))), rev(seq_along(t)))
})

test_that("a call draws its own clock sequence and leaves the session's alone", {
  before <- uuid_v6()
  at <- uuid_v1(500, time = 1700000000)
  after <- uuid_v1()
  # The session's sequence rises by one per UUID made from the clock only.
  expect_identical(clock_seq_of(after), (clock_seq_of(before) + 1L) %% 16384L)
  # Within the call the sequence counts on from one drawn for it, so UUIDs
  # of one tick all differ.
  seq <- clock_seq_of(at)
  expect_identical(diff(seq) %% 16384L, rep(1L, 499))
  expect_false(anyDuplicated(at) > 0)
  expect_length(unique(substr(at, 1, 18)), 1L)
  # Forms: raw, the vector, none.
  expect_identical(lengths(uuid_v6(2, as_raw = TRUE, time = 0)), c(16L, 16L))
  expect_s3_class(uuid_v1(time = 0, as = "uuid"), "morvi_uuid")
  expect_identical(uuid_v6(0, time = 1), character(0))
})

test_that("v1 and v6 take the time types of v7", {
  # Whatever v7 takes (Date, with the shared time conversion), v1 and v6
  # take too, at the same instant; what it refuses they refuse.
  try_time <- function(make, time) {
    tryCatch(as.numeric(uuid_timestamp(make(time = time))), morvi_error = function(e) "refused")
  }
  for (time in list(as.Date("2024-05-01"), 17000L, "2024-05-01", factor("a"), TRUE)) {
    expect_identical(try_time(uuid_v1, time), try_time(uuid_v7, time))
    expect_identical(try_time(uuid_v6, time), try_time(uuid_v7, time))
  }
})

test_that("v1 and v6 refuse times outside the 60-bit field, NA and wrong lengths", {
  expect_error(uuid_v1(time = c(0, NA, 1)), class = "morvi_error",
               regexp = "^`time` must not contain NA, but element 2 is NA\\.$")
  range <- "from 1582-10-15 00:00:00 UTC to 5236-03-31 21:21:00.684 UTC, the range of versions 1 and 6"
  expect_error(uuid_v6(time = c(0, -12219292800.01, 1e12)), class = "morvi_error",
               regexp = paste0("^`time` must lie ", range, ", but elements 2 and 3 do not; ",
                               "the first is -12219292800.01\\.$"))
  expect_error(uuid_v1(time = .POSIXct(1e12, tz = "UTC")), class = "morvi_error",
               regexp = "but element 1 does not: 33658-09-27 01:46:40.000 UTC.$")
  expect_error(uuid_v6(3, time = c(1, 2)), class = "morvi_error",
               regexp = "^`time` must have length 1 or `n` \\(3\\), not length 2\\.$")
  err <- tryCatch(uuid_v1(time = -2e10), error = identity)
  expect_identical(conditionCall(err), quote(uuid_v1(time = -2e10)))
  # The last time in range is taken, the next double is not; the first time
  # (tick 0, 1582-10-15 00:00:00) is taken, the double before it is not.
  expect_length(uuid_v6(time = gregorian_end), 1L)
  expect_error(uuid_v6(time = next_double(gregorian_end)), class = "morvi_error",
               regexp = "element 1 does not")
  start <- -12219292800
  for (make in list(uuid_v1, uuid_v6)) {
    expect_identical(as.numeric(uuid_timestamp(make(time = start))), start)
    expect_error(make(time = -next_double(-start)), class = "morvi_error",
                 regexp = "element 1 does not")
  }
})

test_that("a Date out of range is named as its day", {
  # Day 3257812 (10889-08-02) begins inside the 48-bit field; the next lies past it.
  cases <- list(
    list(uuid_v7, as.Date(c("2024-05-01", "1969-12-31")), "element 2 does not: 1969-12-31."),
    list(uuid_v7, structure(3257813, class = "Date"), "element 1 does not: 10889-08-03."),
    list(uuid_v7, structure(c(0L, -1L), class = "Date"), "element 2 does not: 1969-12-31."),
    list(uuid_v1, as.Date(c("1582-10-14", "1582-10-15")), "element 1 does not: 1582-10-14."),
    list(uuid_v6, as.Date("5236-04-01"), "element 1 does not: 5236-04-01."))
  for (case in cases) {
    err <- tryCatch(case[[1]](time = case[[2]]), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_true(endsWith(conditionMessage(err), case[[3]]), label = conditionMessage(err))
  }
  # Days of the range itself are taken.
  expect_length(uuid_v1(time = as.Date("1582-10-15")), 1L)
  expect_length(uuid_v7(time = structure(c(0, 3257812), class = "Date")), 2L)
})

test_that("fraction: the 12 bits are floor(fraction * 4096) of each given time", {
  set.seed(7)
  ms <- floor(runif(3000, 0, 2^36))
  steps <- sample(0:4095, 3000, replace = TRUE)
  # Mid-step times leave no doubt about the floor. Each key reads back as a
  # time that lands on the key's own step again.
  mid <- (ms + (steps + 0.5) / 4096) / 1000
  ids <- uuid_v7(time = mid, precision = "fraction")
  expect_identical(fraction_bits_of(ids), steps)
  expect_identical(uuid_timestamp(ids), uuid_timestamp(uuid_v7(time = mid)))
  back <- uuid_timestamp(ids, precision = "fraction")
  expect_identical(substr(uuid_v7(time = back, precision = "fraction"), 1, 18), substr(ids, 1, 18))
  # Repeated times: one step, rising in input order, all different.
  same <- uuid_v7(1000, time = 1.0005, precision = "fraction")
  expect_identical(unique(fraction_bits_of(same)), 2048L)
  expect_false(is.unsorted(same, strictly = TRUE))
  expect_identical(uuid_version(same), rep(7L, 1000))
})

test_that("fraction: times out of order are visited step by step, each step rising in input order", {
  set.seed(11)
  # Mid-step times of six steps, each given 40 times, shuffled: a walk in
  # input order would start a step afresh at every change of step. They lie
  # well before the present, where doubles are far finer than a step.
  ms <- c(0, 1, 1, 86400000, 100000000123, 100000000123)
  steps <- c(0L, 4095L, 17L, 2048L, 1L, 2L)
  mid <- (ms + (steps + 0.5) / 4096) / 1000
  at <- sample(rep(seq_along(mid), each = 40))
  ids <- uuid_v7(time = mid[at], precision = "fraction")
  expect_identical(anyDuplicated(ids), 0L)
  expect_identical(fraction_bits_of(ids), steps[at])
  for (k in seq_along(mid)) expect_false(is.unsorted(ids[at == k], strictly = TRUE), label = k)
})

test_that("fraction: a key of the layout reads back to its step", {
  key <- "01234567-89ab-7abc-bfed-cba987654321"
  # The double nearest to the step, 1250999896.4916708, reads as the step
  # below; the time given back is the double after it.
  back <- as.numeric(uuid_timestamp(key, precision = "fraction"))
  expect_identical(back, 1250999896.4916711)
  expect_identical(substr(uuid_v7(time = back, precision = "fraction"), 1, 18), substr(key, 1, 18))
  expect_identical(as.numeric(uuid_timestamp(key)), 0x0123456789ab / 1000)
  # Versions 1 and 6 are read as with the counter.
  v6 <- uuid_v6(time = 1.2345678)
  expect_identical(uuid_timestamp(v6, precision = "fraction"), uuid_timestamp(v6))
  expect_error(uuid_timestamp(key, precision = "nano"), class = "morvi_error",
               regexp = "`precision` must be one of \"counter\", \"fraction\"")
  expect_error(uuid_v7(precision = NA), class = "morvi_error")
})

test_that("fraction: the session's UUIDs increase with the counter's", {
  mixed <- c(uuid_v7(3), uuid_v7(3, precision = "fraction"), uuid_v7(3), uuid_v7(3, precision = "fraction"))
  expect_false(is.unsorted(mixed, strictly = TRUE))
  expect_s3_class(uuid_v7(2, precision = "fraction", as = "uuid"), "morvi_uuid")
  expect_identical(lengths(uuid_v7(2, as_raw = TRUE, precision = "fraction")), c(16L, 16L))
})

test_that("fraction: 1e6 UUIDs of one call increase on a frozen clock and one that steps back", {
  skip_if_no_child_processes()
  code <- function(step) c(
    sprintf("Sys.setenv(MORVI_FAKE_REALTIME = '1700000000.1234567', MORVI_FAKE_REALTIME_STEP = '%s')", step),
    "x <- uuid_v7(1e6, precision = 'fraction')",
    "cat(!is.unsorted(x, strictly = TRUE), substr(x[1], 1, 18), length(unique(substr(x, 1, 13))), '\\n')")
  frozen <- run_child(code(""), preload = TRUE)
  expect_identical(frozen$status, 0L)
  # 1870 = floor(0.4567 ms * 4096); the fraction then steps on through
  # 1e6 steps, about 244 ms.
  expect_identical(frozen$stdout, "TRUE 018bcfe5-687b-774e 245 ")
  # Each reading 1 us earlier than the one before.
  back <- run_child(code("-0.000001"), preload = TRUE)
  expect_identical(back$status, 0L)
  expect_identical(back$stdout, "TRUE 018bcfe5-687b-774e 245 ")
})

test_that("fraction: a clock reading on either side of every step edge gives its own step", {
  skip_if_no_child_processes()
  # Step j of a millisecond begins at nanosecond ceiling(j * 1e6 / 4096).
  # Each j has a millisecond of its own, so that no reading is stepped on
  # from the one before: there the clock reads the last nanosecond of step
  # j - 1, then the first of step j (for j = 0, the first nanosecond of the
  # millisecond, then the last).
  j <- 0:4095
  first <- ceiling(j * 1e6 / 4096)
  before <- c(999999, first[-1] - 1)
  nanos <- as.vector(rbind(ifelse(j == 0, 0, before), ifelse(j == 0, before, first)))
  ms <- rep(1700000000000 + j, each = 2)
  readings <- tempfile(fileext = ".rds")
  saveRDS(sprintf("%.0f.%03.0f%06.0f", ms %/% 1000, ms %% 1000, nanos), readings)
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    sprintf("ids <- vapply(readRDS(%s), function(reading) {", deparse(readings)),
    "  Sys.setenv(MORVI_FAKE_REALTIME = reading)",
    "  uuid_v7(precision = 'fraction')",
    "}, '', USE.NAMES = FALSE)",
    sprintf("saveRDS(ids, %s)", deparse(result))
  ), preload = TRUE)
  expect_identical(child$status, 0L)
  ids <- readRDS(result)
  expect_identical(fraction_bits_of(ids), as.integer(floor(nanos * 4096 / 1e6)))
  expect_identical(as.numeric(uuid_timestamp(ids)), ms / 1000)
})

test_that("fraction: keys of 8 forked workers in one millisecond sort by their fraction", {
  skip_if_no_child_processes()
  # Worker i reads a clock 0.1 ms * i into the same millisecond of 2100 (after
  # any real time the parent could have used) and makes 100 keys, with the
  # keys; the keys of all workers, sorted together, come in worker order.
  code <- c(
    "jobs <- lapply(0:7, function(i) parallel::mcparallel({",
    "  Sys.setenv(MORVI_FAKE_REALTIME = sprintf('4102444800.123%d', i))",
    "  paste(i, uuid_v7(100, precision = 'fraction'))",
    "}))",
    "keys <- unlist(parallel::mccollect(jobs))",
    "ids <- sub('^[0-9] ', '', keys)",
    "cat(length(unique(substr(ids, 1, 13))), rle(substr(keys[order(ids)], 1, 1))$values, '\\n')")
  child <- run_child(code, preload = TRUE)
  expect_identical(child$status, 0L)
  expect_identical(child$stdout, "1 0 1 2 3 4 5 6 7 ")
})
