# UUIDs made in worker processes: a PSOCK cluster, forked children and
# future::multisession, 4 workers each.

# What one worker makes: 1e5 UUIDs of each time-based or random version, and
# its process id. `libs` carries the parent's library paths to a fresh worker.
make_in_worker <- function(libs, n = 1e5) {
  .libPaths(libs)
  list(pid = Sys.getpid(), v1 = morvi::uuid_v1(n), v4 = morvi::uuid_v4(n),
       v6 = morvi::uuid_v6(n), v7 = morvi::uuid_v7(n))
}

expect_workers_distinct <- function(made, workers = 4L, n = 1e5) {
  expect_length(made, workers)
  expect_identical(anyDuplicated(vapply(made, `[[`, 0L, "pid")), 0L)
  values <- unlist(lapply(made, `[`, c("v1", "v4", "v6", "v7")), use.names = FALSE)
  expect_length(values, workers * 4L * n)
  expect_identical(anyDuplicated(values), 0L)
  for (one in made) {
    expect_true(strictly_increasing(one$v7))
    expect_identical(unique(uuid_version(c(one$v1, one$v4, one$v6, one$v7))), c(1L, 4L, 6L, 7L))
  }
}

test_that("a PSOCK cluster's workers make no UUID twice, and version 7 rises within each", {
  cl <- parallel::makePSOCKcluster(4L)
  on.exit(parallel::stopCluster(cl))
  made <- parallel::clusterCall(cl, make_in_worker, .libPaths())
  expect_false(Sys.getpid() %in% vapply(made, `[[`, 0L, "pid"))
  expect_workers_distinct(made)
})

test_that("forked children make no UUID twice, nor one their parent made", {
  skip_on_os("windows")
  before <- list(v4 = uuid_v4(1e4), v7 = uuid_v7(1e4))
  made <- parallel::mclapply(1:4, function(i) make_in_worker(.libPaths()), mc.cores = 4L,
                             mc.preschedule = FALSE)
  after <- list(v4 = uuid_v4(1e4), v7 = uuid_v7(1e4))
  expect_false(Sys.getpid() %in% vapply(made, `[[`, 0L, "pid"))
  expect_workers_distinct(made)
  children <- unlist(lapply(made, `[`, c("v4", "v7")), use.names = FALSE)
  expect_identical(anyDuplicated(c(children, unlist(before), unlist(after))), 0L)
  expect_true(strictly_increasing(c(before$v7, after$v7)))
})

test_that("future::multisession workers make no UUID twice, and version 7 rises within each", {
  old <- future::plan(future::multisession, workers = 4L)
  on.exit(future::plan(old))
  libs <- .libPaths()
  futures <- lapply(1:4, function(i) future::future(make_in_worker(libs)))
  made <- future::value(futures)
  expect_false(Sys.getpid() %in% vapply(made, `[[`, 0L, "pid"))
  expect_workers_distinct(made)
})
