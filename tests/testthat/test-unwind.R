# An R error or interrupt raised inside one of the package's R API regions must
# leave the region for a C++ exception, so that every C++ frame it crosses
# unwinds: the call's native storage is freed and the host lock released. Were
# R's jump to cross the C++ frames instead, each interrupted call would leak
# the values it had made so far.

test_that("interrupted calls free their native storage and leave the lock free", {
  skip_if_no_child_processes()
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    "rss <- function() {",
    "  gc()",
    "  status <- readLines('/proc/self/status')",
    "  as.numeric(sub('^VmRSS:\\\\s+([0-9]+) kB$', '\\\\1', grep('^VmRSS:', status, value = TRUE))) * 1024",
    "}",
    # A batch too long to finish (3.2 GB reserved, touched only as it fills), stopped by the elapsed-time limit, which
    # R raises as an error from the interrupt check that the batch polls.
    "limit <- 0.3",
    "interrupted <- function() {",
    "  setTimeLimit(elapsed = limit, transient = TRUE)",
    "  on.exit(setTimeLimit(elapsed = Inf))",
    "  tryCatch({ morvi:::uuid_core_v4(200000000L, FALSE); 'finished' }, error = conditionMessage)",
    "}",
    # Enough calls that, leaking, they would lose some 3e6 values (48 MB) or more.
    "rate <- 2e5 / system.time(morvi:::uuid_core_v4(200000L, FALSE))[['elapsed']]",
    "calls <- min(40, ceiling(3e6 / (rate * limit)))",
    "messages <- interrupted()",
    "before <- rss()",
    "messages <- c(messages, replicate(calls, interrupted()))",
    "growth <- rss() - before",
    "after <- system.time(last <- morvi:::uuid_core_v4(5L, FALSE))[['elapsed']]",
    sprintf("saveRDS(list(messages = messages, growth = growth, after = after, last = last), %s)",
            deparse(result))
  ))
  expect_identical(child$status, 0L)
  run <- readRDS(result)
  expect_true(all(run$messages == "reached elapsed time limit"))
  expect_lt(run$growth, 32e6)
  # The next call takes the host lock at once and succeeds.
  expect_length(run$last, 5)
  expect_lt(run$after, 1)
})
