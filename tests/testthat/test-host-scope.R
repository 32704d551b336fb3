# Version 7 with scope = "host": one order across the processes of the user
# on this host (src/uuid/host_order.h). The core's tests hold the rule and
# the full-size process tests; these hold the R surface, with real processes.

test_that("host-scope UUIDs rise across calls, forms and both precisions", {
  skip_if_no_child_processes()
  calls <- list(
    function() uuid_v7(3, scope = "host"),
    function() uuid_format(uuid_v7(2, as_raw = TRUE, scope = "host")),
    function() format(uuid_v7(2, as = "uuid", scope = "host", precision = "fraction")),
    function() uuid_v7(600, scope = "host", precision = "fraction"),
    function() uuid_format(uuid_v7(2, as = "raw", scope = "host")),
    function() uuid_v7(1, scope = "host"))
  keys <- unlist(lapply(rep(calls, 3), function(f) f()))
  expect_identical(unique(uuid_version(keys)), 7L)
  expect_false(is.unsorted(keys, strictly = TRUE))
  # The state is the user's alone.
  expect_identical(format(file.info(file.path("/dev/shm", host_state_name()))$mode), "600")
})

test_that("forked children and their parent make one order", {
  skip_if_no_child_processes()
  before <- uuid_v7(1, scope = "host")
  made <- parallel::mclapply(1:4, function(i) uuid_v7(200, scope = "host", precision = c("counter", "fraction")[i %% 2 + 1]),
                             mc.cores = 2, mc.preschedule = FALSE)
  after <- uuid_v7(1, scope = "host")
  keys <- unlist(made)
  expect_length(unique(keys), 800L)
  expect_true(all(vapply(made, function(k) !is.unsorted(k, strictly = TRUE), TRUE)))
  expect_true(all(keys > before & keys < after))
})

test_that("the turn passed between sessions under a frozen clock: host scope holds, process scope fails", {
  skip_if_no_child_processes()
  frozen <- c(MORVI_FAKE_REALTIME = "1700000000.5")
  env <- paste0(names(frozen), "=", frozen)
  for (precision in c("counter", "fraction")) {
    host <- host_ring(2, 300, "host", precision, env = env, preload = TRUE)
    expect_identical(host$faults, 0L, label = precision)
    # Every key of the frozen millisecond, counting on past it.
    expect_true(all(uuid_timestamp(uuid_format(host$keys)) >= as.POSIXct(1700000000.5, origin = "1970-01-01")))
    process <- host_ring(2, 300, "process", precision, env = env, preload = TRUE)
    expect_gt(process$faults, 0L, label = precision)
  }
})

test_that("a state that is not the user's alone is refused with the reason", {
  skip_if_no_child_processes()
  dirs <- replicate(3, tempfile("morvi-state"))
  for (d in dirs) dir.create(d)
  name <- host_state_name()
  file.create(file.path(dirs[[1]], name))
  Sys.chmod(file.path(dirs[[1]], name), "0644")
  file.symlink(file.path(dirs[[1]], name), file.path(dirs[[2]], name))
  # The last, a directory of the user's own, is mapped and kept: it comes
  # after the refusals.
  cases <- data.frame(dir = c(dirs[1:2], file.path(dirs[[3]], "none"), dirs[[3]]),
                      reason = c("has mode 0644: it must grant no one but its owner any access",
                                 "is a symbolic link", "could not be opened: No such file or directory", ""))
  code <- c(
    sprintf("cases <- %s", paste(deparse(cases), collapse = "")),
    "for (i in seq_len(nrow(cases))) {",
    "  Sys.setenv(MORVI_HOST_STATE_DIR = cases$dir[[i]])",
    "  e <- tryCatch({ uuid_v7(1, scope = 'host'); NULL }, error = identity)",
    "  cat(i, if (is.null(e)) 'made' else c(class(e)[[1]], e$kind), if (!is.null(e)) conditionMessage(e), sep = '\\t')",
    "  cat('\\n')",
    "}")
  seen <- strsplit(run_child(code)$stdout, "\t")
  expect_length(seen, 4L)
  for (i in 1:3) {
    expect_identical(seen[[i]][2:3], c("morvi_error_host_state_unavailable", "host_state_unavailable"))
    expect_match(seen[[i]][[4]], paste0(file.path(cases$dir[[i]], name), " ", cases$reason[[i]]), fixed = TRUE)
  }
  # The refused file is left as it was; a directory of the user's own works.
  expect_identical(format(file.info(file.path(dirs[[1]], name))$mode), "644")
  expect_identical(seen[[4]][[2]], "made")
  expect_identical(format(file.info(file.path(dirs[[3]], name))$mode), "600")
})

test_that("host scope takes the clock's time only and a known scope", {
  expect_error(uuid_v7(2, time = 1, scope = "host"), "`time` must be NULL", class = "morvi_error")
  expect_error(uuid_v7(2, scope = "machine"), "`scope` must be one of \"process\", \"host\"", class = "morvi_error")
  expect_error(uuid_v7(2, scope = "host", as_raw = TRUE, as = "string"), class = "morvi_error")
  # The default scope is the session's.
  expect_identical(uuid_version(uuid_v7(2, scope = "process", time = 1)), c(7L, 7L))
})
