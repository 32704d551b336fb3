# A bounded, seeded run of random arguments over every exported function
# (helper-fuzz.R): each call gives a result or a morvi_error with its own
# call and a worded message. tools/fuzz-exports.R runs longer ones.

test_that("random arguments give results or morvi_errors only", {
  faults <- fuzz_exports(cases = 4000L, seed = 20261224L)
  expect_identical(faults, character())
})
