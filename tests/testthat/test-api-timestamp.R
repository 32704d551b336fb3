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
  expect_lt(max(abs(as.numeric(t[1:2]) - 1700000000.1234567)), 1e-6)
  expect_identical(as.numeric(t[3]), 1700000000.123)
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
  t <- as.numeric(uuid_timestamp(x))
  expect_identical(is.na(t), c(TRUE, FALSE, TRUE, TRUE, TRUE, TRUE, FALSE, TRUE, TRUE, TRUE, FALSE))
  expect_identical(t[2], 1700000000.123)
  expect_lt(max(abs(t[c(7, 11)] - 1700000000.1234567)), 1e-6)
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
