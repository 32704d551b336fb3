# Calls at the edges of what a session can do: the largest count, and a user
# interrupt in the middle of a long call.

test_that("the largest count is an R error for every generator and both shapes", {
  skip_unless_huge_batch_is_refused()
  for (routine in c("uuid_core_v4", "uuid_core_v1", "uuid_core_v6", "uuid_core_v7")) {
    f <- getFromNamespace(routine, "morvi")
    for (as_raw in c(TRUE, FALSE)) {
      expect_error(f(2147483647L, as_raw), "not enough memory", fixed = TRUE)
    }
    expect_length(f(2L, TRUE), 2)
  }
})

test_that("an interrupt ends a long call within moments and leaves nothing locked", {
  skip_if_no_child_processes()
  # A billion UUIDs take minutes; the interrupt arrives after about a second.
  child <- start_child(c(
    "r <- tryCatch(morvi:::uuid_core_v4(1e9, FALSE), interrupt = function(e) 'interrupted')",
    "caught <- as.numeric(Sys.time())",
    "after <- c(length(morvi:::uuid_core_v4(3L, FALSE)), length(morvi:::uuid_core_v7(3L, TRUE)),",
    "           length(morvi:::uuid_core_parse_fields(morvi:::uuid_core_v6(2L, FALSE))$node))",
    "cat('marker', r, sprintf('%.6f', caught), after, '\\n')"
  ))
  on.exit(if (process_alive(child$pid)) tools::pskill(child$pid, tools::SIGKILL), add = TRUE)
  Sys.sleep(1)
  expect_true(process_alive(child$pid))  # still inside the call
  signalled <- as.numeric(Sys.time())
  tools::pskill(child$pid, tools::SIGINT)
  marker <- character()
  while (length(marker) == 0 && as.numeric(Sys.time()) - signalled < 30) {
    Sys.sleep(0.01)
    marker <- grep("^marker ", readLines(child$stdout, warn = FALSE), value = TRUE)
  }
  expect_length(marker, 1)
  fields <- strsplit(marker, " ", fixed = TRUE)[[1]]
  expect_identical(fields[c(2, 4:6)], c("interrupted", "3", "3", "2"))
  # Control was back in R code within a couple of seconds of the signal.
  expect_lt(as.numeric(fields[3]) - signalled, 2)
  while (process_alive(child$pid) && as.numeric(Sys.time()) - signalled < 30) Sys.sleep(0.05)
  expect_false(process_alive(child$pid))
  expect_identical(readLines(child$stderr, warn = FALSE), character())
})
