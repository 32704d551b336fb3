# A forked child must not continue its parent's time-based sequences: at its
# first version 1 or 6 UUID it draws its own clock-sequence seed, and at its
# first version 7 UUID its own counter, one millisecond past the parent's last
# value when the clock has not moved on (so its values still sort after the
# parent's). The clock is frozen by the fault shim, so that a continued
# sequence would show in the values themselves.

# The 14-bit clock sequence of a version 1 or 6 text.
clock_sequence <- function(x) strtoi(substr(x, 20, 23), 16L) %% 16384L
# The Unix milliseconds of a version 7 text.
v7_millis <- function(x) strtoi(substr(x, 1, 8), 16L) * 65536 + strtoi(substr(x, 10, 13), 16L)
strictly_rising <- function(x) identical(order(x, method = "radix"), seq_along(x)) && !anyDuplicated(x)

test_that("forked children reseed the clock sequence and the version 7 counter", {
  skip_if_no_child_processes()
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    "Sys.setenv(MORVI_FAKE_REALTIME = '1700000000.1234567')",
    "make <- function() {",
    "  Sys.setenv(MORVI_GETRANDOM_LOG = log <- tempfile())",
    "  on.exit(Sys.unsetenv('MORVI_GETRANDOM_LOG'))",
    "  list(v1 = morvi:::uuid_core_v1(2L, FALSE), v6 = morvi:::uuid_core_v6(1L, FALSE),",
    "       v7 = morvi:::uuid_core_v7(2L, FALSE), draws = readLines(log))",
    "}",
    "before <- make()",
    "jobs <- lapply(1:3, function(i) parallel::mcparallel(make()))",
    "children <- unname(parallel::mccollect(jobs, wait = TRUE))",
    "parent <- make()",
    sprintf("saveRDS(list(before = before, children = children, parent = parent), %s)", deparse(result))
  ), preload = TRUE, env = "MORVI_RANDOM=syscall")
  expect_identical(child$status, 0L)
  run <- readRDS(result)
  expect_length(run$children, 3)

  sequences <- function(made) clock_sequence(c(made$v1, made$v6))
  last_millis <- v7_millis(run$before$v7[2])
  next_sequence <- sequences(run$before)[3] + 1L

  # The parent counts on: no seed, no reseed, the next clock-sequence values.
  expect_identical(run$parent$draws, rep("16 ok", 5))
  expect_identical(sequences(run$parent), next_sequence + 0:2)
  expect_identical(v7_millis(run$parent$v7), rep(last_millis, 2))

  for (made in run$children) {
    # Node, seed, node, node; then the version 7 reseed and two final draws.
    expect_identical(made$draws, c("16 ok", "2 ok", "16 ok", "16 ok", "8 ok", "16 ok", "16 ok"))
    expect_identical(diff(sequences(made)), c(1L, 1L))
    expect_identical(v7_millis(made$v7), rep(last_millis + 1, 2))
    expect_true(strictly_rising(c(run$before$v7, made$v7)))
  }
  # Each child's sequence starts from its own seed, not where the parent was
  # (one equal by chance in 16384 at most; all three, never).
  firsts <- vapply(run$children, function(made) sequences(made)[1], integer(1))
  expect_false(all(firsts == next_sequence))
})

test_that("a child reseeds version 7 when version 7 was the parent's first time-based call", {
  skip_if_no_child_processes()
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    "Sys.setenv(MORVI_FAKE_REALTIME = '1700000000.1234567')",
    "before <- uuid_v7(2)",
    "jobs <- lapply(1:3, function(i) parallel::mcparallel(uuid_v7(2)))",
    "children <- unname(parallel::mccollect(jobs, wait = TRUE))",
    sprintf("saveRDS(list(before = before, children = children, parent = uuid_v7(2)), %s)",
            deparse(result))
  ), preload = TRUE, env = "MORVI_RANDOM=syscall")
  expect_identical(child$status, 0L)
  run <- readRDS(result)
  last_millis <- v7_millis(run$before[2])
  expect_identical(v7_millis(run$parent), rep(last_millis, 2))
  for (made in run$children) {
    # A child that continued the parent's counter would stay in its
    # millisecond and make the parent's next values.
    expect_identical(v7_millis(made), rep(last_millis + 1, 2))
    expect_true(strictly_rising(c(run$before, made)))
  }
  expect_false(anyDuplicated(unlist(c(run$children, run$parent))) > 0)
})

test_that("a child moves past the parent's fraction when the fraction was the parent's first time-based call", {
  skip_if_no_child_processes()
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    "Sys.setenv(MORVI_FAKE_REALTIME = '1700000000.1234567')",
    "make <- function() uuid_v7(2, precision = 'fraction')",
    "before <- make()",
    "jobs <- lapply(1:3, function(i) parallel::mcparallel(make()))",
    "children <- unname(parallel::mccollect(jobs, wait = TRUE))",
    sprintf("saveRDS(list(before = before, children = children, parent = make()), %s)",
            deparse(result))
  ), preload = TRUE, env = "MORVI_RANDOM=syscall")
  expect_identical(child$status, 0L)
  run <- readRDS(result)
  expect_length(run$children, 3)
  fraction <- function(x) strtoi(substr(x, 16, 18), 16L)
  last_millis <- v7_millis(run$before[2])
  # The parent steps on within its millisecond (the clock stands still).
  expect_identical(v7_millis(run$parent), rep(last_millis, 2))
  expect_identical(fraction(run$parent), fraction(run$before[2]) + 1:2)
  for (made in run$children) {
    # A child that continued the parent's state would take the parent's
    # next steps; it starts the next millisecond instead.
    expect_identical(v7_millis(made), rep(last_millis + 1, 2))
    expect_identical(fraction(made), 0:1)
    expect_true(strictly_rising(c(run$before, made)))
  }
})
