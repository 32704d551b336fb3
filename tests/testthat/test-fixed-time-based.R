# Versions 1, 6 and 7 through R: layout bits, ordering and the shared clock
# sequence.

# Up to 12 hex digits, read exactly as a double.
hex_at <- function(x, from, to = from) as.numeric(paste0("0x", substr(x, from, to)))

test_that("version and variant characters, odd node, empty counts", {
  for (case in list(list(morvi:::uuid_core_v1, "1"), list(morvi:::uuid_core_v6, "6"),
                    list(morvi:::uuid_core_v7, "7"))) {
    x <- case[[1]](500L, FALSE)
    expect_true(all(substr(x, 15, 15) == case[[2]]))
    expect_true(all(substr(x, 20, 20) %in% c("8", "9", "a", "b")))
    expect_identical(anyDuplicated(x), 0L)
    expect_identical(case[[1]](0L, FALSE), character(0))
    expect_identical(case[[1]](-3L, TRUE), list())
  }
  nodes <- substr(c(morvi:::uuid_core_v1(200L, FALSE), morvi:::uuid_core_v6(200L, FALSE)), 26, 26)
  expect_true(all(nodes %in% c("1", "3", "5", "7", "9", "b", "d", "f")))
})

test_that("versions 1 and 6 share one clock sequence that rises by one", {
  x <- c(morvi:::uuid_core_v1(3L, FALSE), morvi:::uuid_core_v6(2L, FALSE))
  seq <- bitwAnd(hex_at(x, 20, 23), 0x3FFF)
  expect_identical(diff(seq) %% 16384L, rep(1L, 4))
  nodes <- substr(x, 25, 36)
  expect_identical(anyDuplicated(nodes), 0L)
})

test_that("version 1 and 6 timestamps are now", {
  before <- as.numeric(Sys.time())
  v1 <- morvi:::uuid_core_v1(1L, FALSE)
  v6 <- morvi:::uuid_core_v6(1L, FALSE)
  after <- as.numeric(Sys.time())
  # 60-bit Gregorian ticks, not before the reading before the calls (a
  # millisecond's slack for the doubles) nor more than a second after the
  # one after them (for keys that earlier bursts ran ahead of the clock).
  ticks_v1 <- hex_at(v1, 16, 18) * 2^48 + hex_at(v1, 10, 13) * 2^32 + hex_at(v1, 1, 8)
  ticks_v6 <- hex_at(v6, 1, 8) * 2^28 + hex_at(v6, 10, 13) * 2^12 + hex_at(v6, 16, 18)
  for (ticks in c(ticks_v1, ticks_v6)) {
    expect_gt(ticks / 1e7 - 12219292800, before - 1e-3)
    expect_lt(ticks / 1e7 - 12219292800, after + 1)
  }
})

test_that("version 7 rises strictly within and across calls, even within a millisecond", {
  before <- as.numeric(Sys.time())
  x <- c(morvi:::uuid_core_v7(200000L, FALSE), morvi:::uuid_core_v7(1000L, FALSE))
  after <- as.numeric(Sys.time())
  expect_false(is.unsorted(x, strictly = TRUE))
  raw <- vapply(morvi:::uuid_core_v7(1000L, TRUE), paste, "", collapse = "")
  expect_false(is.unsorted(raw, strictly = TRUE))
  ms <- hex_at(x[1], 1, 8) * 2^16 + hex_at(x[1], 10, 13)
  # The first key's millisecond is not before the reading before the calls,
  # nor more than a second after the one after them (the slack is for keys
  # that earlier bursts in this session ran ahead of the clock).
  expect_gte(ms / 1000, floor(before * 1000) / 1000 - 1e-3)
  expect_lte(ms / 1000, after + 1)
})

test_that("a clock before 1970 fails each time-based routine and the session goes on", {
  skip_if_no_child_processes()
  child <- run_child(c(
    'Sys.setenv(MORVI_FAKE_REALTIME = "-5.25")',
    'for (f in c("uuid_core_v1", "uuid_core_v6", "uuid_core_v7"))',
    '  cat(tryCatch(getFromNamespace(f, "morvi")(1L, FALSE), error = conditionMessage), "\\n")',
    'Sys.unsetenv("MORVI_FAKE_REALTIME")',
    'cat("after:", length(morvi:::uuid_core_v7(2L, FALSE)), "\\n")'
  ), preload = TRUE)
  expect_identical(child$status, 0L)
  expect_identical(child$stdout, c(paste("User function panicked:", c("uuid_core_v1", "uuid_core_v6", "uuid_core_v7"), ""),
                                   "after: 2 "))
  causality <- "Getting elapsed time since UNIX_EPOCH. If this fails, we've somehow violated causality: "
  expect_identical(sum(grepl(causality, child$stderr, fixed = TRUE)), 3L)
})
