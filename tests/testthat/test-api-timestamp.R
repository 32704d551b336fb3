# uuid_timestamp: decoding of known UUIDs, NA positions, fresh UUIDs.

# Made from one clock reading, 2023-11-14 22:13:20.1234567 UTC, with clock
# sequence 0x1234 and node 01:23:45:67:89:ab (v1, v6), and from its
# millisecond with counter 0x15555555555 (v7).
known_v1 <- "04c29687-833b-11ee-9234-0123456789ab"
known_v6 <- "1ee833b0-4c29-6687-9234-0123456789ab"
known_v7 <- "018bcfe5-687b-7555-9555-555509080706"

test_that("known version 1, 6 and 7 UUIDs decode to their instants in UTC", {
  t <- uuid_timestamp(c(known_v1, known_v6, known_v7))
  expect_s3_class(t, "POSIXct")
  expect_identical(attr(t, "tzone"), "UTC")
  # The nearest double to each exact time, from Python's float(Fraction),
  # compared as 17 significant digits (which tell every double apart).
  expect_identical(sprintf("%.17g", as.numeric(t)),
                   c("1700000000.1234567", "1700000000.1234567", "1700000000.1229999"))
})

test_that("one rounding: the shift to 1970 is exact, before the fraction is added", {
  # Adding the fraction before the shift is off by 4.8e-7 s or more on these.
  x <- c("a4263c45-88ce-11ef-9234-0123456789ab", "c2958099-f25e-11ef-9234-0123456789ab",
         "f0cd3da0-a1fd-11f0-9234-0123456789ab")
  expected <- c("1728760657.0384452", "1740367427.7200024", "1759677248.7265697")
  expect_identical(sprintf("%.17g", as.numeric(uuid_timestamp(x))), expected)
  expect_identical(sprintf("%.17g", as.numeric(uuid_timestamp(uuid_v1_to_v6(x)))), expected)
})

test_that("bytes give the times of their text; names are kept", {
  x <- c(a = known_v1, b = known_v6, c = known_v7, d = NA)
  t <- uuid_timestamp(x)
  expect_identical(names(t), c("a", "b", "c", "d"))
  expect_identical(unname(uuid_timestamp(uuid_parse(x, as = "raw"))), unname(t))
  m <- matrix(unlist(uuid_parse(x[1:3], as = "raw")), nrow = 16)
  expect_identical(unname(uuid_timestamp(m)), unname(t[1:3]))
  expect_identical(uuid_timestamp(uuid_parse(known_v7, as = "raw")[[1]]), unname(t[3]))
  # Bytes that are no UUID are an error, as in uuid_version(); text that is
  # no UUID gives NA.
  expect_error(uuid_timestamp(list(raw(15))), "^`x` must hold 16 bytes per UUID, but element 1 has 15 bytes\\.$",
               class = "morvi_error")
  err <- tryCatch(uuid_timestamp(1), error = identity)
  expect_identical(conditionCall(err), quote(uuid_timestamp(1)))
})

test_that("tick counts at the edges of the whole-second split and of 60 bits", {
  # ticks, seconds since 1970: (ticks - 122192928000000000) / 1e7
  cases <- data.frame(
    v1 = c("0548567f-833b-11ee-9234-0123456789ab",   # 1700000000.9999999
           "ffffffff-ffff-1fff-9234-0123456789ab",   # 2^60 - 1 ticks
           "13814000-1dd2-11b2-9234-0123456789ab",   # 1970-01-01 exactly
           "00000000-0000-1000-9234-0123456789ab"),  # 1582-10-15 exactly
    v6 = c("1ee833b0-5485-667f-9234-0123456789ab",
           "ffffffff-ffff-6fff-9234-0123456789ab",
           "1b21dd21-3814-6000-9234-0123456789ab",
           "00000000-0000-6000-9234-0123456789ab"),
    whole = c(1700000000, 103072857660, 0, -12219292800),
    fraction = c(0.9999999, 0.6846975, 0, 0))
  expected <- cases$whole + cases$fraction
  for (column in c("v1", "v6")) {
    got <- as.numeric(uuid_timestamp(cases[[column]]))
    expect_lt(max(abs(got - expected) / pmax(1, abs(expected))), 1e-15)
  }
  v7 <- c("ffffffff-ffff-7fff-bfff-ffffffffffff", "00000000-0000-7000-8000-000000000000")
  expect_identical(as.numeric(uuid_timestamp(v7)), c(281474976710.655, 0))
})

test_that("NA for NA, non-UUID text, other versions and other variants, in place", {
  x <- c(NA, known_v7, "zzz", uuid_v4(), uuid_nil(), uuid_max(), known_v1,
         uuid_v5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "a"),
         "018bcfe5-687b-7555-1555-555509080706",   # v7 bits, NCS variant
         "04c29687-833b-11ee-d234-0123456789ab",   # v1 bits, Microsoft variant
         toupper(paste0("{", known_v6, "}")))
  for (precision in c("counter", "fraction")) {
    t <- as.numeric(uuid_timestamp(x, precision = precision))
    expect_identical(is.na(t), c(TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, FALSE, TRUE, TRUE, TRUE, FALSE),
                     label = precision)
    expect_lt(max(abs(t[c(7, 11)] - 1700000000.1234567)), 1e-6)
  }
  expect_identical(as.numeric(uuid_timestamp(x[2])), 1700000000.123)
  expect_identical(as.numeric(uuid_timestamp(x[2], precision = "fraction")), (0x018bcfe5687b * 4096 + 0x555) / 4096000)
  expect_identical(uuid_timestamp(character(0)), .POSIXct(numeric(0), tz = "UTC"))
  expect_identical(uuid_timestamp(NA), .POSIXct(NA_real_, tz = "UTC"))
})

test_that("long inputs keep every value in its position across parse blocks", {
  pattern <- c(known_v1, "zzz", known_v7, NA, known_v6, uuid_v4())
  x <- rep(pattern, length.out = 140003)
  t <- as.numeric(uuid_timestamp(x))
  expected <- rep(c(1700000000.1234567, NA, 1700000000.123, NA, 1700000000.1234567, NA),
                  length.out = length(x))
  expect_identical(is.na(t), is.na(expected))
  expect_lt(max(abs(t - expected), na.rm = TRUE), 1e-6)
})

test_that("fresh time-based UUIDs carry the present time", {
  before <- Sys.time()
  x <- c(uuid_v1(), uuid_v6(), uuid_v7(), uuid_v7(2, as_raw = FALSE))
  after <- Sys.time()
  t <- uuid_timestamp(x)
  expect_false(anyNA(t))
  expect_true(all(t >= before - 2 & t <= after + 2))
})
