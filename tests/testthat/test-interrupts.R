# Ctrl-C in the middle of a long call of any exported function ends the call
# with R's interrupt. The signal comes from inside the call (the poll hook of
# helper-interrupt.R), at polls spread over all of it, so no machine is too
# fast or too loaded for the test;
# bench/interrupt.R prints how long each call takes to answer a real Ctrl-C.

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
  # Each call polls for an interrupt as it works and stops at the poll that
  # finds one, in every phase of its work, and leaves the session working.
  results <- interrupt_inside(names(cases))
  for (name in names(cases)) {
    r <- results[[name]]
    expect_identical(unname(r$outcomes), rep("interrupted", length(r$outcomes)),
                     label = sprintf("%s at n = %.0f (%d polls; %s)", name, r$size, r$polls,
                                     paste(names(r$outcomes), r$outcomes, sep = ": ", collapse = ", ")))
  }
})
