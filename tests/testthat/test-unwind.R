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
    # A batch too long to finish (3.2 GB reserved, touched only as it fills),
    # stopped after `after` seconds from the interrupt check that it polls:
    # by the elapsed-time limit, which R raises as an error there, or by a
    # SIGINT, which R turns into an interrupt condition there.
    "after <- 0.3",
    "interrupted <- function(way) {",
    "  if (way == 'time limit') {",
    "    setTimeLimit(elapsed = after, transient = TRUE)",
    "    on.exit(setTimeLimit(elapsed = Inf))",
    "  } else {",
    "    system(sprintf(\"sh -c 'sleep %g; kill -INT %d' >/dev/null 2>&1 &\", after, Sys.getpid()))",
    "  }",
    "  tryCatch({ morvi:::uuid_core_v4(200000000L, FALSE); 'finished' },",
    "           error = conditionMessage, interrupt = function(c) 'interrupted')",
    "}",
    # Enough calls that, leaking, they would lose some 3e6 values (48 MB) or more.
    "rate <- 2e5 / system.time(morvi:::uuid_core_v4(200000L, FALSE))[['elapsed']]",
    "calls <- min(20, ceiling(1.5e6 / (rate * after)))",
    "ways <- c('time limit', 'signal')",
    "messages <- vapply(ways, interrupted, '')",
    "before <- rss()",
    "messages <- lapply(ways, function(way) c(messages[[way]], replicate(calls, interrupted(way))))",
    "growth <- rss() - before",
    "took <- system.time(last <- morvi:::uuid_core_v4(5L, FALSE))[['elapsed']]",
    sprintf("saveRDS(list(messages = messages, growth = growth, took = took, last = last), %s)",
            deparse(result))
  ))
  expect_identical(child$status, 0L)
  run <- readRDS(result)
  expect_true(all(run$messages[[1]] == "reached elapsed time limit"))
  expect_true(all(run$messages[[2]] == "interrupted"))
  expect_lt(run$growth, 32e6)
  # The next call takes the host lock at once and succeeds.
  expect_length(run$last, 5)
  expect_lt(run$took, 1)
})
