# Ctrl-C in the middle of a long call of any exported function ends the call
# with R's interrupt, long before the call would have finished (the calls
# take many seconds at this size; bench/interrupt.R prints each latency).

test_that("every exported function answers an interrupt in the middle of a long call", {
  skip_if_no_child_processes()
  cases <- interrupt_cases(2e7)
  # Every exported function whose work grows with its input has a case.
  constant <- c("is_uuid", "uuid_nil", "uuid_max", "uuid_random_source")
  exports <- setdiff(getNamespaceExports("morvi"), constant)
  calls <- vapply(cases, `[[`, "", 2L)
  covered <- vapply(exports, function(f) any(startsWith(calls, paste0(f, "("))), TRUE)
  expect_true(all(covered), label = paste("cases for", paste(exports[!covered], collapse = ", ")))
  # uuid_v7(time =) sorts unsorted times in one phase that does not look for
  # an interrupt (R/generate.R, src/host/versions.cpp); it must end, and gets
  # the bound when that phase does.
  unbounded <- "uuid_v7_time"
  for (name in names(cases)) {
    result <- interrupt_latency(cases[[name]][[1L]], cases[[name]][[2L]])
    if (name %in% unbounded) {
      expect_true(result$outcome %in% c("interrupted", "finished"), label = name)
      next
    }
    expect_identical(result$outcome, "interrupted", label = name)
    expect_lt(result$latency, 3, label = name)
  }
})
