# An R error or interrupt raised inside one of the package's R API regions must
# leave the region for a C++ exception, so that every C++ frame it crosses
# unwinds: the call's native storage is freed and the host lock released. Were
# R's jump to cross the C++ frames instead, each interrupted call would leak
# the values it had made so far.

test_that("interrupted calls free their native storage and leave the lock free", {
  skip_if_no_child_processes()
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    poll_hook_code(),
    "rss <- function() {",
    "  gc()",
    "  status <- readLines('/proc/self/status')",
    "  as.numeric(sub('^VmRSS:\\\\s+([0-9]+) kB$', '\\\\1', grep('^VmRSS:', status, value = TRUE))) * 1024",
    "}",
    # A batch of 2e7 (320 MB reserved, touched only as it fills), stopped at
    # the eighth interrupt poll inside it, some 5e5 values (8 MB) in: by the
    # elapsed-time limit, which R raises as an error from a poll, or by a
    # SIGINT, which R turns into an interrupt condition there. The hook acts
    # at that poll, so each call is stopped in its middle on any machine.
    "interrupted <- function(way) {",
    "  if (way == 'time limit') {",
    "    on.exit(setTimeLimit(elapsed = Inf))",
    "    arm_hook('call', 8L, function() { setTimeLimit(elapsed = 0.001, transient = TRUE); Sys.sleep(0.05) })",
    "  } else {",
    "    arm_hook('signal', 8L)",
    "  }",
    "  r <- tryCatch({ morvi:::uuid_core_v4(20000000L, FALSE); 'finished' },",
    "                error = conditionMessage, interrupt = function(c) 'interrupted')",
    "  fired <- hook_state()[[2L]]",
    "  arm_hook('count')",
    "  if (fired == 1L) r else paste(r, 'before the hook acted')",
    "}",
    # 20 calls of each way would lose some 1.6e8 bytes leaking.
    "calls <- 20",
    "ways <- c('time limit', 'signal')",
    "messages <- vapply(ways, interrupted, '')",
    "before <- rss()",
    "messages <- lapply(ways, function(way) c(messages[[way]], replicate(calls, interrupted(way))))",
    "growth <- rss() - before",
    "last <- morvi:::uuid_core_v4(5L, FALSE)",
    sprintf("saveRDS(list(messages = messages, growth = growth, last = last), %s)",
            deparse(result))
  ))
  expect_identical(child$status, 0L)
  run <- readRDS(result)
  expect_true(all(run$messages[[1]] == "reached elapsed time limit"))
  expect_true(all(run$messages[[2]] == "interrupted"))
  expect_lt(run$growth, 32e6)
  # The next call takes the host lock and succeeds.
  expect_length(run$last, 5)
})
