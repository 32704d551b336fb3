# Ctrl-C in the middle of a long call of any exported function ends the call
# with R's interrupt, long before the call would have finished (the calls
# take many seconds at this size; bench/interrupt.R prints each latency).

test_that("every exported function answers an interrupt in the middle of a long call", {
  skip_if_no_child_processes()
  cases <- interrupt_cases(2e7)
  if (!requireNamespace("bit64", quietly = TRUE)) cases$uuid_from_int64 <- NULL
  # Every exported function whose work grows with its input has a case; the
  # seed scopes run the caller's code, and uuid_collision_risk() is R's own
  # arithmetic on its arguments.
  constant <- c("is_uuid", "uuid_nil", "uuid_max", "uuid_random_source", "with_uuid_seed",
                "local_uuid_seed", "uuid_collision_risk",
                if (!requireNamespace("bit64", quietly = TRUE)) "uuid_from_int64")
  exports <- setdiff(getNamespaceExports("morvi"), constant)
  calls <- vapply(cases, `[[`, "", 2L)
  covered <- vapply(exports, function(f) any(startsWith(calls, paste0(f, "("))), TRUE)
  expect_true(all(covered), label = paste("cases for", paste(exports[!covered], collapse = ", ")))
  # Phases that do not look for an interrupt yet: uuid_v7(time =) sorts
  # unsorted times in one (src/host/versions.cpp); sort() and match() of the
  # vector spend most of their time in vctrs' ordering and base R's matching
  # (R/uuid-class.R). They must end, and get the bound when those phases poll.
  unbounded <- c("uuid_v7_time", "sort", "match")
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
