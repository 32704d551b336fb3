# Failures of the operating system's sources, end to end in child processes
# with the fault shim: which draw fails, what R and the error stream are told,
# what state is left behind, and that the session goes on.

# Runs `code` in a fresh child with the shim. The code calls
#   step(name, expr, fail = "", clock = "")
# which runs `expr` with MORVI_FAIL_GETRANDOM = fail and MORVI_FAKE_REALTIME =
# clock set (when given) and records its value or R error message and the
# getrandom() calls it made ("16 ok", "8 failed", ...). Returns the child and
# the recorded steps.
run_steps <- function(code) {
  log <- tempfile()
  result <- tempfile(fileext = ".rds")
  child <- run_child(c(
    "steps <- list()",
    "draws <- function() {",
    "  log <- Sys.getenv('MORVI_GETRANDOM_LOG')",
    "  if (!file.exists(log)) return(character())",
    "  on.exit(unlink(log))",
    "  readLines(log)",
    "}",
    "step <- function(name, expr, fail = '', clock = '') {",
    "  invisible(draws())",
    "  if (nzchar(fail)) Sys.setenv(MORVI_FAIL_GETRANDOM = fail)",
    "  if (nzchar(clock)) Sys.setenv(MORVI_FAKE_REALTIME = clock)",
    "  outcome <- tryCatch(list(value = expr), error = function(e) list(error = conditionMessage(e)))",
    "  Sys.unsetenv(c('MORVI_FAIL_GETRANDOM', 'MORVI_FAKE_REALTIME'))",
    "  outcome$draws <- draws()",
    "  steps[[name]] <<- outcome",
    "}",
    code,
    sprintf("saveRDS(steps, %s)", deparse(result))
  ), preload = TRUE, env = paste0("MORVI_GETRANDOM_LOG=", log))
  steps <- if (file.exists(result)) readRDS(result) else list()
  list(child = child, steps = steps)
}

entropy_codes <- function(stderr) {
  hits <- regmatches(stderr, regexpr("could not retrieve random bytes for uuid: OS Error: [0-9]+$", stderr))
  as.integer(sub(".*: ", "", hits))
}

causality <- "Getting elapsed time since UNIX_EPOCH. If this fails, we've somehow violated causality: "

# The 14-bit clock sequence of a version 1 or 6 text.
clock_sequence <- function(x) strtoi(substr(x, 20, 23), 16L) %% 16384L

strictly_rising <- function(x) identical(order(x, method = "radix"), seq_along(x)) && !anyDuplicated(x)

test_that("version 4: a failed draw ends the batch at once; EINTR is retried", {
  skip_if_no_child_processes()
  run <- run_steps(c(
    "step('first', morvi:::uuid_core_v4(3L, FALSE), fail = '1:5')",
    "step('last', morvi:::uuid_core_v4(4L, TRUE), fail = '4:38')",
    "step('interrupted call', morvi:::uuid_core_v4(2L, FALSE), fail = '1:4')",
    "step('after', morvi:::uuid_core_v4(3L, FALSE))"
  ))
  expect_identical(run$child$status, 0L)
  s <- run$steps
  expect_identical(s$first, list(error = "User function panicked: uuid_core_v4", draws = "16 failed"))
  expect_identical(s$last, list(error = "User function panicked: uuid_core_v4",
                                draws = c(rep("16 ok", 3), "16 failed")))
  expect_length(s[["interrupted call"]]$value, 2)
  expect_identical(s[["interrupted call"]]$draws, c("16 failed", "16 ok", "16 ok"))
  expect_length(s$after$value, 3)
  expect_identical(entropy_codes(run$child$stderr), c(5L, 38L))
})

test_that("version 7: failed reseed and final draws leave the values rising", {
  skip_if_no_child_processes()
  run <- run_steps(c(
    "step('fresh reseed', morvi:::uuid_core_v7(2L, FALSE), fail = '1:5')",
    "step('a', morvi:::uuid_core_v7(3L, FALSE))",
    "step('final draw', morvi:::uuid_core_v7(3L, FALSE), fail = '2:38:16')",
    "step('b', morvi:::uuid_core_v7(3L, FALSE))",
    "Sys.sleep(0.01)",  # the next UUID sees a new millisecond and reseeds first
    "step('later reseed', morvi:::uuid_core_v7(3L, FALSE), fail = '1:11')",
    "step('c', morvi:::uuid_core_v7(3L, FALSE))",
    "step('clock', morvi:::uuid_core_v7(2L, FALSE), clock = '-5.5')",
    "step('d', morvi:::uuid_core_v7(3L, FALSE))"
  ))
  expect_identical(run$child$status, 0L)
  s <- run$steps
  # The first draw of a fresh process is the 8-byte reseed.
  expect_identical(s[["fresh reseed"]], list(error = "User function panicked: uuid_core_v7", draws = "8 failed"))
  final <- s[["final draw"]]$draws
  expect_identical(final[length(final)], "16 failed")
  expect_identical(sum(final == "16 ok"), 1L)
  expect_identical(s[["later reseed"]]$draws, "8 failed")
  expect_identical(s$clock, list(error = "User function panicked: uuid_core_v7", draws = character()))
  for (step in c("final draw", "later reseed")) {
    expect_identical(s[[step]]$error, "User function panicked: uuid_core_v7")
  }
  made <- unlist(lapply(s[c("a", "b", "c", "d")], `[[`, "value"), use.names = FALSE)
  expect_length(made, 12)
  expect_true(all(substr(made, 15, 15) == "7"))
  expect_true(strictly_rising(made))
  expect_identical(entropy_codes(run$child$stderr), c(5L, 38L, 11L))
  expect_identical(sum(grepl(paste0(causality, ".*5\\.5"), run$child$stderr)), 1L)
})

test_that("versions 1 and 6: node draw, the one seed draw, and the clock", {
  skip_if_no_child_processes()
  for (version in c("v1", "v6")) {
    routine <- paste0("uuid_core_", version)
    call <- sprintf("morvi:::%s(%%dL, FALSE)", routine)
    run <- run_steps(c(
      sprintf("step('node', %s, fail = '1:5')", sprintf(call, 2L)),
      sprintf("step('seed', %s, fail = '2:38')", sprintf(call, 2L)),
      sprintf("step('unseeded', %s)", sprintf(call, 3L)),
      sprintf("step('clock', %s, clock = '-5.5')", sprintf(call, 2L)),
      sprintf("step('after', %s)", sprintf(call, 2L))
    ))
    expect_identical(run$child$status, 0L)
    s <- run$steps
    panic <- paste("User function panicked:", routine)
    # A fresh process draws the node (16 bytes), then the seed (2 bytes).
    expect_identical(s$node, list(error = panic, draws = "16 failed"))
    expect_identical(s$seed, list(error = panic, draws = c("16 ok", "2 failed")))
    # The failed seed is never drawn again: the sequence counts on from 0.
    expect_identical(s$unseeded$draws, rep("16 ok", 3))
    expect_identical(clock_sequence(s$unseeded$value), 0:2)
    # The clock is read after the node draw; its failure advances nothing.
    expect_identical(s$clock, list(error = panic, draws = "16 ok"))
    expect_identical(clock_sequence(s$after$value), 3:4)
    expect_true(all(substr(c(s$unseeded$value, s$after$value), 15, 15) == substr(version, 2, 2)))
    expect_identical(entropy_codes(run$child$stderr), c(5L, 38L))
    expect_identical(sum(grepl(paste0(causality, ".*5\\.5"), run$child$stderr)), 1L)
  }
})

test_that("the exported generators report a failed source as a morvi_error, in plain words", {
  skip_if_no_child_processes()
  run <- run_steps(c(
    "classed <- function(expr) tryCatch(expr, morvi_error = function(e) c(class(e)[1], conditionMessage(e), deparse(conditionCall(e))))",
    "step('v4', classed(uuid_v4(3)), fail = '2:5')",
    "step('v1 raw', classed(uuid_v1(2, as_raw = TRUE)), fail = '1:38')",
    "step('v6 late', classed(uuid_v6(3000, as_raw = TRUE)), fail = '2500:5')",
    "step('v7 clock', classed(uuid_v7(2)), clock = '-5.5')",
    "step('after', uuid_v4(2))"
  ))
  expect_identical(run$child$status, 0L)
  s <- run$steps
  expect_identical(s$v4$value[c(1, 3)], c("morvi_error_random_source_failed", "uuid_v4(3)"))
  expect_match(s$v4$value[2], "random number generator failed.*OS Error: 5")
  expect_match(s$`v1 raw`$value[2], "random number generator failed.*OS Error: 38")
  # A draw that fails after whole chunks were stored still gives no result.
  expect_identical(s$`v6 late`$value[1], "morvi_error_random_source_failed")
  expect_length(s$`v6 late`$draws, 2500)
  expect_identical(s$`v7 clock`$value[c(1, 3)], c("morvi_error_clock_failed", "uuid_v7(2)"))
  expect_match(s$`v7 clock`$value[2], "system clock.*5\\.5")
  expect_length(s$after$value, 2)
  # The exported functions word the failure themselves: no abort diagnostic.
  expect_false(any(grepl("morvi: abort", run$child$stderr, fixed = TRUE)))
})

test_that("short reads: the draw is filled in full and in order", {
  skip_if_no_child_processes()
  # The shim serves counted bytes 0, 1, 2, ... at most 3 per getrandom() call.
  # MORVI_RANDOM=syscall keeps the draws on the getrandom() call that the shim
  # replaces (a faster path inside the kernel's vDSO would bypass it).
  run <- run_steps(c(
    "Sys.setenv(MORVI_RANDOM = 'syscall', MORVI_SHORT_GETRANDOM = '3')",
    "step('v4', morvi:::uuid_core_v4(2L, TRUE))",
    "Sys.unsetenv('MORVI_SHORT_GETRANDOM')"
  ))
  expect_identical(run$child$status, 0L)
  # Each 16-byte draw takes six calls, each asking for what is still missing.
  expect_identical(run$steps$v4$draws, rep(paste(c(16, 13, 10, 7, 4, 1), "ok"), 2))
  # Version 4 writes draw byte k to byte k, with version and variant over
  # bytes 6 and 8.
  expect_identical(run$steps$v4$value, list(
    as.raw(c(0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x46, 0x07, 0x88, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f)),
    as.raw(c(0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x46, 0x17, 0x98, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f))))
})

test_that("a source that keeps failing with EINTR ends in a morvi_error; an interrupt stays one", {
  skip_if_no_child_processes()
  log <- tempfile()
  child <- run_child(c(
    "Sys.setenv(MORVI_EINTR_GETRANDOM = '1')",
    "e <- tryCatch(uuid_v4(1), error = identity)",
    "cat('class:', class(e)[[1]], '\\n')",
    "cat('message:', conditionMessage(e), '\\n')",
    # A Ctrl-C that arrives during a draw the signal cut short.
    "Sys.setenv(MORVI_EINTR_GETRANDOM = '2:int')",
    "r <- tryCatch(uuid_v7(3), interrupt = function(i) 'interrupt', error = conditionMessage)",
    "Sys.setenv(MORVI_EINTR_GETRANDOM = '')",
    "cat('second:', r, '\\n')",
    "cat('after:', length(uuid_v4(2)), '\\n')"
  ), preload = TRUE, env = paste0("MORVI_GETRANDOM_LOG=", log))
  expect_identical(child$status, 0L)
  expect_true("class: morvi_error_random_source_failed " %in% child$stdout)
  expect_true(any(grepl("message: The operating system's random number generator failed.*OS Error: 4\\)",
                        child$stdout)))
  expect_true("second: interrupt " %in% child$stdout)
  expect_true("after: 2 " %in% child$stdout)
  # The first call gave up after its 100 retries; the second at the
  # interrupt, without retrying.
  calls <- readLines(log)
  expect_identical(sum(calls == "16 failed"), 101L + 1L)
})

test_that("exhausted memory is one morvi_error, native or R's, with the exported call", {
  skip_if_no_child_processes()
  child <- run_limited(c(
    "report <- function(expr) {",
    "  e <- tryCatch({ expr; NULL }, error = identity)",
    "  cat('|', class(e)[[1]], '|', deparse(conditionCall(e))[[1]], '|', conditionMessage(e), '\\n')",
    "}",
    # Native storage: the times' copy. R's allocations: the result vectors,
    # one large and many small ones.
    "report(uuid_v7_bounds(seq_len(2e9)))",
    "report(uuid_v4(2147483647))",
    "report(uuid_v4(3e7, as_raw = TRUE))",
    "report(uuid_v7(2e8, as = 'uuid'))",
    # Long enough that as_uuid(), which needs a pointer per element as x
    # does, needs more than the limit leaves, whatever R kept of the pages
    # of the calls before.
    "x <- rep('5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8', 1e8)",
    "report(uuid_parse(x, as = 'raw'))",
    "report(as_uuid(x))",
    "cat('after:', length(uuid_v4(2)), '\\n')"
  ), kb = 1500000)
  expect_identical(child$status, 0L)
  reports <- grep("^\\|", child$stdout, value = TRUE)
  expected <- c("uuid_v7_bounds(seq_len(2e+09))", "uuid_v4(2147483647)",
                "uuid_v4(3e+07, as_raw = TRUE)", "uuid_v7(2e+08, as = \"uuid\")",
                "uuid_parse(x, as = \"raw\")", "as_uuid(x)")
  expect_identical(reports, paste("| morvi_error_out_of_memory |", expected, "| Not enough memory for this call. "))
  expect_true("after: 2 " %in% child$stdout)
})
