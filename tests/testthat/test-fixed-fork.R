# fork() copies the process with its generator states: values made after it in
# the children and in the parent must still all differ.

test_that("version 4 and 7 values made in forked children and the parent all differ", {
  skip_if_no_child_processes()
  # The version-7 state exists before the fork; each child forgets it at its
  # first call (test-fork-state.R), yet its values still sort after these.
  before <- morvi:::uuid_core_v7(10L, FALSE)
  make <- function() list(v4 = morvi:::uuid_core_v4(2000L, FALSE), v7 = morvi:::uuid_core_v7(2000L, FALSE))
  jobs <- lapply(1:3, function(i) parallel::mcparallel(make()))
  parent <- make()
  children <- parallel::mccollect(jobs, wait = TRUE)
  expect_length(children, 3)
  made <- c(list(parent), unname(children))
  for (version in c("v4", "v7")) {
    values <- unlist(lapply(made, `[[`, version))
    expect_length(values, 8000)
    expect_identical(anyDuplicated(values), 0L)
  }
  v7 <- lapply(made, `[[`, "v7")
  for (own in v7) {
    expect_identical(order(c(before, own), method = "radix"), seq_len(2010))
  }
})
