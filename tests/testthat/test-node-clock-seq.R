# Versions 1 and 6 with the caller's node and clock sequence; uuid_timestamp()
# and the v1/v6 converters over other spellings and byte orders; a ULID's time.

clock_seq_of <- function(x) bitwAnd(strtoi(substr(x, 20, 23), 16L), 0x3fffL)
node_of <- function(x) substr(x, 25, 36)
# The 60-bit tick of version 6 texts as 15 hexadecimal digits.
tick_of_v6 <- function(x) paste0(substr(x, 1, 8), substr(x, 10, 13), substr(x, 16, 18))

# Made by Python 3.11's uuid.uuid1(node, clock_seq) with time.time_ns() set to
# each time, and by npm uuid 14's v1() and v6() with node, clockseq, msecs and
# nsecs; the two agree on version 1. Every time is one double per tick.
known <- data.frame(
  time = c(0, 1.0000001, 86399.9999999, 123456789.5, 1700000000, 1700000000.5, 4102444800.25),
  node = c("000000000000", "0123456789ab", "ffffffffffff", "02005e1000aa", "010203040506",
           "fedcba987654", "a1b2c3d4e5f6"),
  clock_seq = c(0, 4660, 16383, 1, 8191, 12345, 42),
  v1 = c("13814000-1dd2-11b2-8000-000000000000", "1419d681-1dd2-11b2-9234-0123456789ab",
         "3deaffff-1e9b-11b2-bfff-ffffffffffff", "505663c0-80a7-11b6-8001-02005e1000aa",
         "04afc000-833b-11ee-9fff-010203040506", "04fc0b40-833b-11ee-b039-fedcba987654",
         "b5cce5a0-dd56-1243-802a-a1b2c3d4e5f6"),
  v6 = c("1b21dd21-3814-6000-8000-000000000000", "1b21dd21-419d-6681-9234-0123456789ab",
         "1b21e9b3-deaf-6fff-bfff-ffffffffffff", "1b680a75-0566-63c0-8001-02005e1000aa",
         "1ee833b0-4afc-6000-9fff-010203040506", "1ee833b0-4fc0-6b40-b039-fedcba987654",
         "243dd56b-5cce-65a0-802a-a1b2c3d4e5f6"),
  stringsAsFactors = FALSE)

test_that("time, node and clock_seq given: the UUIDs the peers make, in every form", {
  expect_identical(uuid_v1(time = known$time, node = known$node, clock_seq = known$clock_seq), known$v1)
  expect_identical(uuid_v6(time = known$time, node = known$node, clock_seq = known$clock_seq), known$v6)
  # Integer clock sequences, raw nodes, the other forms of the result.
  nodes <- lapply(known$node, function(h) as.raw(strtoi(substring(h, seq(1, 11, 2), seq(2, 12, 2)), 16L)))
  expect_identical(uuid_v6(time = known$time, node = nodes, clock_seq = as.integer(known$clock_seq),
                           as_raw = TRUE), uuid_parse(known$v6, as = "raw"))
  expect_identical(uuid_v1(time = known$time, node = known$node, clock_seq = known$clock_seq, as = "uuid"),
                   as_uuid(known$v1))
  # One of each recycled: the same node and sequence at every time; the same
  # three twice are the same UUID twice.
  one <- uuid_v6(time = known$time[c(6, 6, 7)], node = known$node[[6]], clock_seq = known$clock_seq[[6]])
  expect_identical(one[1:2], known$v6[c(6, 6)])
  expect_identical(node_of(one[[3]]), known$node[[6]])
})

test_that("every spelling of a node gives the same node field", {
  bytes <- as.raw(c(0x02, 0x00, 0x5e, 0x10, 0x00, 0xaa))
  spellings <- list("02005e1000aa", "02005E1000AA", "02:00:5e:10:00:aa", "02-00-5E-10-00-AA",
                    bytes, list(bytes), factor("02:00:5e:10:00:aa"))
  for (node in spellings) {
    expect_identical(node_of(uuid_v1(time = 0, node = node, clock_seq = 1)), "02005e1000aa")
  }
  # A node is taken as written: a clear multicast bit stays clear.
  expect_identical(node_of(uuid_v6(50, node = "000000000000")), rep("000000000000", 50))
})

test_that("without a node, every node is random with the multicast bit set", {
  for (x in list(uuid_v1(2000), uuid_v6(2000, clock_seq = 3), uuid_v1(2000, time = 0, clock_seq = 3))) {
    first_octet <- strtoi(substr(x, 25, 26), 16L)
    expect_true(all(bitwAnd(first_octet, 1L) == 1L))
    expect_gt(length(unique(node_of(x))), 1990)
  }
})

test_that("the node and the clock sequence take n from their length, or recycle to it", {
  nodes <- c("0123456789ab", "0123456789ac", "0123456789ad")
  expect_identical(node_of(uuid_v6(node = nodes)), nodes)
  expect_identical(clock_seq_of(uuid_v1(clock_seq = c(7, 8))), c(7L, 8L))
  x <- uuid_v1(4, time = 0, node = nodes[[1]], clock_seq = 0:3)
  expect_identical(clock_seq_of(x), 0:3)
  expect_identical(unique(node_of(x)), nodes[[1]])
  expect_identical(uuid_v6(0, node = nodes[[1]]), character(0))
})

test_that("a fixed clock sequence at the clock's time: the tick steps on, never a repeat", {
  x <- uuid_v6(5000, node = "0123456789ab", clock_seq = 9)
  y <- uuid_v6(5000, node = "0123456789ab", clock_seq = 9)
  expect_identical(unique(clock_seq_of(c(x, y))), 9L)
  expect_false(is.unsorted(c(x, y), strictly = TRUE))
  # A frozen clock, and one that steps back: every tick after the one before,
  # by one tick once the clock falls behind, also across calls.
  skip_if_no_child_processes()
  low_ticks <- function(x) strtoi(substr(tick_of_v6(x), 9, 15), 16L)  # the last 28 bits
  start <- low_ticks(uuid_v6(time = 1700000000.5))
  for (step in c("0", "-0.001")) {
    child <- run_child(c(paste0("Sys.setenv(MORVI_FAKE_REALTIME = '1700000000.5', ",
                                "MORVI_FAKE_REALTIME_STEP = '", step, "')"),
                         "writeLines(c(uuid_v6(1000, clock_seq = 9), uuid_v6(1000, clock_seq = 4)))"),
                       preload = TRUE)
    expect_identical(child$status, 0L)
    expect_length(child$stdout, 2000)
    expect_identical((low_ticks(child$stdout) - start) %% 2^28, as.numeric(0:1999))
  }
})

test_that("a call with its own clock sequence leaves the session's alone; a node alone does not", {
  before <- clock_seq_of(uuid_v6())
  uuid_v1(10, clock_seq = 3)
  uuid_v6(10, time = 0, node = "0123456789ab")
  expect_identical(clock_seq_of(uuid_v1()), bitwAnd(before + 1L, 0x3fffL))
  uuid_v6(10, node = "0123456789ab")
  expect_identical(clock_seq_of(uuid_v6()), bitwAnd(before + 12L, 0x3fffL))
})

test_that("a bad node or clock sequence is a morvi_error that names the element", {
  cases <- list(
    list(node = c("0123456789ab", "0123456789a"), kind = "node_invalid", says = "element 2 is not: \"0123456789a\""),
    list(node = "0123456789abc", kind = "node_invalid", says = "element 1 is not"),
    list(node = "0123456789ag", kind = "node_invalid", says = "element 1 is not"),
    list(node = "0123:4567:89ab", kind = "node_invalid", says = "element 1 is not"),
    list(node = "01:23:45-67:89:ab", kind = "node_invalid", says = "element 1 is not"),
    list(node = "01:23:45:67:89ab:", kind = "node_invalid", says = "element 1 is not"),
    list(node = ":01:23:45:67:89ab", kind = "node_invalid", says = "element 1 is not"),
    list(node = "01 23 45 67 89 ab", kind = "node_invalid", says = "element 1 is not"),
    list(node = c("0123456789ab", NA), kind = "node_invalid", says = "element 2 is NA"),
    list(node = as.raw(1:7), kind = "node_invalid", says = "raw vector of 6 bytes, not a raw vector of length 7"),
    list(node = list(as.raw(1:6), as.raw(1:5)), kind = "node_invalid", says = "element 2 is a raw vector of length 5"),
    list(node = 0x0123456789ab, kind = "not_a_node", says = "not 1250999896491."),
    list(node = .POSIXct(0, tz = "UTC"), kind = "not_a_node", says = "not an object of class <POSIXct>."),
    list(clock_seq = c(1, 16384), kind = "clock_seq_invalid", says = "element 2 is 16384"),
    list(clock_seq = -1L, kind = "clock_seq_invalid", says = "element 1 is -1"),
    list(clock_seq = c(1, 2.5, NA), kind = "clock_seq_invalid", says = "elements 2 and 3 are not; the first is 2.5"),
    list(clock_seq = NA_integer_, kind = "clock_seq_invalid", says = "element 1 is NA"),
    list(clock_seq = Inf, kind = "clock_seq_invalid", says = "element 1 is Inf"),
    list(clock_seq = "1", kind = "not_a_clock_seq", says = "not \"1\""),
    list(clock_seq = factor(1), kind = "not_a_clock_seq", says = "not a factor"),
    list(n = 3, node = c("0123456789ab", "0123456789ac"), kind = "argument_length_mismatch",
         says = "`node` must have length 1 or `n` (3), not length 2."),
    list(n = 2, clock_seq = integer(0), kind = "argument_length_mismatch",
         says = "`clock_seq` must have length 1 or `n` (2), not length 0."))
  for (case in cases) {
    args <- case[setdiff(names(case), c("kind", "says"))]
    for (make in list(uuid_v1, uuid_v6)) {
      err <- tryCatch(do.call(make, args), error = identity)
      expect_s3_class(err, "morvi_error")
      expect_identical(err$kind, case$kind)
      expect_match(conditionMessage(err), case$says, fixed = TRUE)
    }
  }
  # Checked before any UUID is made, after the times.
  err <- tryCatch(uuid_v1(time = c(0, NA), node = "x"), error = identity)
  expect_identical(err$kind, "node_invalid")
  err <- tryCatch(uuid_v1(time = c(0, NA), node = "0123456789ab"), error = identity)
  expect_identical(err$kind, "time_missing")
})

test_that("uuid_timestamp() reads every spelling and the GUID byte order", {
  x <- c(uuid_v1(time = known$time), uuid_v6(time = known$time), uuid_v7(time = 1700000000.123), NA)
  want <- uuid_timestamp(x)
  expect_identical(uuid_timestamp(uuid_parse(x, as = "raw", byte_order = "guid"), byte_order = "guid"), want)
  expect_false(identical(uuid_timestamp(uuid_parse(x, as = "raw", byte_order = "guid")), want))
  for (style in c("base32hex", "crockford", "base58", "base64url")) {
    expect_identical(uuid_timestamp(uuid_format(x, style), from = style, byte_order = "rfc"), want)
  }
  expect_identical(uuid_timestamp(uuid_typeid(x, "row"), from = "typeid"), want)
  v7 <- uuid_v7(time = 1700000000.1234567, precision = "fraction")
  expect_identical(uuid_timestamp(uuid_format(v7, "base58"), "fraction", from = "base58"),
                   uuid_timestamp(v7, "fraction"))
  expect_error(uuid_timestamp(x, from = "hex"), class = "morvi_error")
})

test_that("from = \"ulid\": a ULID's millisecond whatever its version digit", {
  set.seed(35)
  bytes <- lapply(1:300, function(i) as.raw(sample.int(256L, 16L, TRUE) - 1L))
  ulids <- uuid_format(bytes, "ulid")
  millis <- vapply(bytes, function(b) sum(as.numeric(b[1:6]) * 256^(5:0)), 0)
  got <- uuid_timestamp(c(ulids, NA, "not a ulid"), from = "ulid")
  expect_identical(round(as.numeric(got) * 1000), c(millis, NA, NA))
  # The time that a version 7 UUID of the same millisecond reads back as.
  as_v7 <- lapply(bytes, function(b) {
    b[7] <- as.raw(0x70 + as.integer(b[7]) %% 16L)
    b[9] <- as.raw(0x80 + as.integer(b[9]) %% 64L)
    b
  })
  expect_identical(got[1:300], uuid_timestamp(as_v7))
  # As UUIDs, only those that read as version 7 of the RFC variant have a time.
  expect_lt(sum(!is.na(uuid_timestamp(ulids, from = "crockford"))), 60)
  expect_identical(uuid_timestamp(bytes, from = "ulid"), got[1:300])
  err <- tryCatch(uuid_timestamp(ulids, "fraction", from = "ulid"), error = identity)
  expect_s3_class(err, "morvi_error")
  expect_match(conditionMessage(err), "version 7 UUIDs only, not ULIDs", fixed = TRUE)
})

test_that("the v1/v6 converters read spellings and GUID bytes, and write GUID bytes", {
  guid <- uuid_parse(known$v1, as = "raw", byte_order = "guid")
  expect_identical(uuid_v1_to_v6(guid, byte_order = "guid"), known$v6)
  expect_identical(uuid_v1_to_v6(guid, as = "raw", byte_order = "guid"),
                   uuid_parse(known$v6, as = "raw", byte_order = "guid"))
  expect_identical(uuid_v6_to_v1(uuid_format(known$v6, "base58"), from = "base58", as = "uuid"),
                   as_uuid(known$v1))
  expect_identical(uuid_v1_to_v6(c(uuid_typeid(known$v1[1:2], "key"), NA), from = "typeid"),
                   c(known$v6[1:2], NA))
  # A refusal names the elements at fault as read: here only the version 4.
  mixed <- uuid_format(c(known$v1[1:2], "00000000-0000-4000-8000-000000000000", known$v1[3]), "ulid")
  err <- tryCatch(uuid_v1_to_v6(mixed, from = "ulid"), error = identity)
  expect_identical(err$kind, "not_v1_uuid")
  expect_match(conditionMessage(err), "but element 3 is not: \"00000000-0000-4000-8000-000000000000\"",
               fixed = TRUE)
})

test_that("a fixed clock sequence at the field's last tick: the tick that would wrap is the clock's error", {
  skip_if_no_child_processes()
  child <- run_child(c(
    'made <- function(expr) tryCatch(expr, morvi_error = function(e) paste("error:", e$kind))',
    'Sys.setenv(MORVI_FAKE_REALTIME = "103072857660.6846975")',
    'cat(made(uuid_v6(1, clock_seq = 1)), made(uuid_v6(1, clock_seq = 1)), made(uuid_v1(1, node = "0123456789ab")), "\\n")',
    'Sys.setenv(MORVI_FAKE_REALTIME = "103072857660.6846976")',
    'cat(made(uuid_v6(1, clock_seq = 1, node = "0123456789ab")), "\\n")'), preload = TRUE)
  expect_identical(child$status, 0L)
  # The last tick; the one after it refused; the last tick again with the
  # session's clock sequence, which moves on instead.
  expect_match(trimws(child$stdout[[1]]),
               "^ffffffff-ffff-6fff-8001-[0-9a-f]{12} error: clock_failed ffffffff-ffff-1fff-[89ab][0-9a-f]{3}-0123456789ab$")
  expect_identical(trimws(child$stdout[[2]]), "error: clock_failed")
})
