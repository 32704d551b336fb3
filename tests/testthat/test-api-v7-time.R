# uuid_v7(time =) and uuid_v7_bounds(): the millisecond carried, order and
# uniqueness within a call, the session's counter left alone, the bounds.

last_ms <- 2^48 - 1

# The millisecond of a version 7 UUID text, as a double (exact below 2^53).
millis_of <- function(x) {
  hex <- gsub("-", "", substr(x, 1, 13))
  vapply(hex, function(h) sum(strtoi(strsplit(h, "")[[1]], 16L) * 16^(11:0)), 0, USE.NAMES = FALSE)
}

test_that("round trip: every time comes back floored to its millisecond", {
  set.seed(1)
  whole_ms <- c(0, 1, 999, 1000, 1005, 1700000000123, last_ms - 1, last_ms,
                floor(runif(5000, 0, last_ms)))
  t <- whole_ms / 1000
  expect_identical(as.numeric(uuid_timestamp(uuid_v7(time = t))), t)
  expect_identical(millis_of(uuid_v7(time = t)), whole_ms)
  # Times between milliseconds, across the range, as POSIXct: the time given
  # back is the last millisecond at or before it.
  between <- .POSIXct(runif(5000, 0, last_ms / 1000), tz = "UTC")
  back <- as.numeric(uuid_timestamp(uuid_v7(time = between)))
  expect_true(all(back <= as.numeric(between) & back > as.numeric(between) - 0.001))
  expect_identical(back, round(back * 1000) / 1000)
})

test_that("integer times and Dates give exactly the time they name", {
  # Integer times above 2^24 are where a float in the conversion loses
  # seconds: every hour and minute of a day, the present, 2^24 + 1, 2^31 - 1.
  day <- as.POSIXct("2026-12-01", tz = "UTC")
  hours <- seq(day, by = "hour", length.out = 24)
  minutes <- seq(day, by = "min", length.out = 1440)
  storage.mode(hours) <- storage.mode(minutes) <- "integer"
  now <- as.integer(Sys.time())
  for (t in list(hours, minutes, .POSIXct(now, tz = "UTC"), now, 16777217L, 2147483647L, 0L)) {
    expect_identical(as.numeric(uuid_timestamp(uuid_v7(time = t))), as.numeric(t), label = deparse(t[1]))
    expect_identical(uuid_v7_bounds(t), uuid_v7_bounds(as.double(t)))
  }
  # A Date is its day's midnight UTC, as a double or an integer day count;
  # the last day wholly in the 48-bit range too.
  last_day <- floor(last_ms / 1000 / 86400) - 1
  dates <- structure(c(0, 19844, 19844.75, last_day), class = "Date")
  midnight <- c(0, 19844, 19844, last_day) * 86400
  expect_identical(as.numeric(uuid_timestamp(uuid_v7(time = dates))), midnight)
  expect_identical(uuid_v7_bounds(dates), uuid_v7_bounds(midnight))
  expect_identical(uuid_v7_bounds(structure(19844L, class = "Date")), uuid_v7_bounds(19844 * 86400))
})

test_that("bounds come in the form `as` asks for", {
  t <- c(0, 1.005, 1714555800)
  text <- uuid_v7_bounds(t)
  raw <- uuid_v7_bounds(t, as = "raw")
  vec <- uuid_v7_bounds(t, as = "uuid")
  expect_identical(uuid_v7_bounds(t, as = "string"), text)
  for (col in c("lower", "upper")) {
    expect_identical(raw[[col]], uuid_parse(text[[col]], as = "raw"))
    expect_identical(vec[[col]], as_uuid(text[[col]]))
  }
  expect_identical(nrow(vec), 3L)
  # The class compares with a column of the class directly.
  ids <- uuid_v7(time = t, as = "uuid")
  expect_true(all(ids >= vec$lower & ids <= vec$upper))
  expect_identical(uuid_v7_bounds(numeric(0), as = "uuid")$lower, as_uuid(character(0)))
  err <- tryCatch(uuid_v7_bounds(1, as = "blob"), error = identity)
  expect_s3_class(err, "morvi_error")
  expect_match(conditionMessage(err), "^`as` must be one of \"string\", \"raw\", \"uuid\", not \"blob\"\\.$")
  expect_identical(conditionCall(err), quote(uuid_v7_bounds(1, as = "blob")))
})

test_that("one call: a shared millisecond rises in call order, all differ", {
  t <- c(5.0001, 3, 5.0009, 3, 7, 5, 0, 3)
  ids <- uuid_v7(time = t)
  expect_length(ids, length(t))
  expect_false(anyDuplicated(ids) > 0)
  expect_true(all(uuid_version(ids) == 7L))
  for (ms in unique(floor(t * 1000))) {
    same <- ids[floor(t * 1000) == ms]
    expect_identical(same, sort(same, method = "radix"))
  }
  # One time for all n, in order; n = 0; raw output.
  one <- uuid_v7(1000, time = as.POSIXct("2024-05-01 12:00:00", tz = "UTC"))
  expect_identical(one, sort(one, method = "radix"))
  expect_length(unique(substr(one, 1, 13)), 1L)
  expect_identical(uuid_v7(0, time = 1), character(0))
  raw <- uuid_v7(2, as_raw = TRUE, time = 1)
  expect_identical(lengths(raw), c(16L, 16L))
  expect_identical(raw[[1]][1:6], as.raw(c(0, 0, 0, 0, 0x03, 0xe8)))
  # A POSIXlt time is taken as its POSIXct.
  lt <- as.POSIXlt("2024-05-01 12:00:00", tz = "UTC")
  expect_identical(substr(uuid_v7(time = lt), 1, 13), substr(one[1], 1, 13))
})

test_that("a call with time leaves the session's counter where it was", {
  before <- uuid_v7()
  future <- uuid_v7(3, time = last_ms / 1000)
  past <- uuid_v7(3, time = 0)
  after <- uuid_v7()
  expect_true(after > before)
  expect_true(all(after < future))
  expect_true(all(after > past))
})

test_that("bounds: every UUID of a millisecond sorts between its lower and upper", {
  set.seed(2)
  t <- c(0, 1.005, runif(300, 0, last_ms / 1000), last_ms / 1000)
  ids <- uuid_v7(time = rep(t, each = 3))
  b <- uuid_v7_bounds(t)
  expect_s3_class(b, "data.frame")
  expect_identical(names(b), c("lower", "upper"))
  expect_identical(nrow(b), length(t))
  all <- c(ids, b$lower, b$upper)
  rank <- match(all, sort(all, method = "radix"))
  id_rank <- matrix(rank[seq_along(ids)], nrow = 3)
  lower_rank <- rank[length(ids) + seq_along(t)]
  upper_rank <- rank[length(ids) + length(t) + seq_along(t)]
  expect_true(all(t(id_rank) > lower_rank & t(id_rank) < upper_rank))
  # The version and variant bits are set, the rest 0 or 1.
  expect_identical(b$lower[2], "00000000-03ed-7000-8000-000000000000")
  expect_identical(b$upper[2], "00000000-03ed-7fff-bfff-ffffffffffff")
  expect_identical(uuid_v7_bounds(numeric(0)), data.frame(lower = character(0), upper = character(0)))
})

test_that("bounds select exactly the UUIDs of a range of milliseconds", {
  t <- c(10, 10.0005, 10.001, 10.002, 10.0029, 10.003, 11)
  ids <- uuid_v7(time = t)
  range <- uuid_v7_bounds(c(10.001, 10.0029))
  inside <- ids >= range$lower[1] & ids <= range$upper[2]
  expect_identical(inside, c(FALSE, FALSE, TRUE, TRUE, TRUE, FALSE, FALSE))
})

test_that("bad times are refused, naming the element, in uuid_v7 and uuid_v7_bounds", {
  cases <- list(
    list(quote(uuid_v7(time = c(1, NA, 2, NA))), "^`time` must not contain NA, but elements 2 and 4 are NA\\.$"),
    list(quote(uuid_v7_bounds(c(1, NaN))), "^`time` must not contain NA, but element 2 is NA\\.$"),
    list(quote(uuid_v7(time = c(5, -0.001))),
         "^`time` must lie from 1970-01-01 00:00:00 UTC to 10889-08-02 05:31:50.655 UTC, the range of version 7, but element 2 does not: -0.001\\.$"),
    list(quote(uuid_v7_bounds(c(last_ms / 1000, (last_ms + 1) / 1000, Inf))),
         "but elements 2 and 3 do not; the first is 281474976710.656\\.$"),
    list(quote(uuid_v7(time = as.POSIXct("1969-12-31 23:59:59", tz = "UTC"))),
         "but element 1 does not: 1969-12-31 23:59:59.000 UTC\\.$"),
    list(quote(uuid_v7(time = "2024-05-01")),
         "^`time` must be a POSIXct or Date vector, or a numeric vector of seconds since 1970, not \"2024-05-01\"\\.$"),
    list(quote(uuid_v7_bounds(as.difftime(5, units = "secs"))), "not an object of class <difftime>\\.$"),
    list(quote(uuid_v7(time = as.Date(c("2024-05-01", "1969-12-31")))), "but element 2 does not: 1969-12-31\\.$"),
    list(quote(uuid_v7(time = c(1L, NA))), "^`time` must not contain NA, but element 2 is NA\\.$"),
    # Every refused time is counted natively; an NA anywhere is named first.
    list(quote(uuid_v7(time = c(1, -(1:7)))), "but elements 2, 3, 4, 5, 6 and 2 more do not; the first is -1\\.$"),
    list(quote(uuid_v7(time = c(-1, 1, NA))), "^`time` must not contain NA, but element 3 is NA\\.$"),
    list(quote(uuid_v7(time = as.POSIXlt(.POSIXct(c(0, -2), tz = "UTC")))),
         "but element 2 does not: 1969-12-31 23:59:58.000 UTC\\.$"),
    list(quote(uuid_v7(3, time = 1:2)), "^`time` must have length 1 or `n` \\(3\\), not length 2\\.$"),
    list(quote(uuid_v7(-1, time = 1)), "^`n` must be a single non-negative whole number, not -1\\.$"))
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), case[[2]], label = deparse(case[[1]]))
    expect_identical(conditionCall(err), case[[1]])
  }
})

test_that("a POSIXlt time that R cannot convert is the caller's error, with the call", {
  broken <- as.POSIXlt("2024-01-01", tz = "UTC")
  attr(broken, "tzone") <- 42
  for (call in list(quote(uuid_v7_bounds(broken)), quote(uuid_v7(time = broken)),
                    quote(uuid_v6(time = broken)))) {
    err <- tryCatch(eval(call), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), "^`time` must be a time R can read")
    expect_identical(conditionCall(err), call)
  }
})
