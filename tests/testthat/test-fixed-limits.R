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

test_that("a Ctrl-C from another process ends a long call and leaves nothing locked", {
  skip_if_no_child_processes()
  # The child parks in the first interrupt poll inside the call and says so
  # in `inside`; this process then sends SIGINT, which the parked poll
  # raises. So the signal comes while the call runs, however slow the
  # start. The waits are ceilings against a hang, minutes long: a correct
  # child meets them on any machine.
  inside <- tempfile()
  child <- start_child(c(
    poll_hook_code(),
    sprintf("arm_hook('park', 1L, %s, patience = 600)", deparse(inside)),
    "r <- tryCatch({ morvi:::uuid_core_v4(1e7, FALSE); 'finished' }, interrupt = function(e) 'interrupted')",
    "fired <- hook_state()[[2L]]",
    "arm_hook('count')",
    "after <- c(length(morvi:::uuid_core_v4(3L, FALSE)), length(morvi:::uuid_core_v7(3L, TRUE)),",
    "           length(morvi:::uuid_core_parse_fields(morvi:::uuid_core_v6(2L, FALSE))$node))",
    "cat('marker', r, fired, after, '\\n')"
  ))
  on.exit(if (process_alive(child$pid)) tools::pskill(child$pid, tools::SIGKILL), add = TRUE)
  wait_until <- function(done, seconds = 600) {
    deadline <- Sys.time() + seconds
    while (!done() && Sys.time() < deadline) Sys.sleep(0.02)
    done()
  }
  expect_true(wait_until(function() file.exists(inside) || !process_alive(child$pid)))
  expect_true(file.exists(inside))
  tools::pskill(child$pid, tools::SIGINT)
  marker <- function() grep("^marker ", readLines(child$stdout, warn = FALSE), value = TRUE)
  expect_true(wait_until(function() length(marker()) == 1L || !process_alive(child$pid)))
  fields <- strsplit(marker(), " ", fixed = TRUE)[[1]]
  expect_identical(fields[2:6], c("interrupted", "1", "3", "3", "2"))
  expect_true(wait_until(function() !process_alive(child$pid)))
  expect_identical(readLines(child$stderr, warn = FALSE), character())
})
