# uuid_collision_risk(): its budget against exact calculations.

test_that("version 4: the birthday probability agrees with the exact product", {
  # 1 - prod(1 - i / 2^122) over all keys, summed in logs: exact to double
  # precision for any number of keys that can be listed.
  for (k in c(2, 1000, 1e6)) {
    risk <- uuid_collision_risk(1, k, years = 1 / (365.25 * 86400 * 1000), version = "4")
    keys <- round(risk$keys)
    expect_equal(keys, k)
    exact <- -expm1(sum(log1p(-(seq_len(keys) - 1) / 2^122)))
    expect_equal(risk$probability, exact, tolerance = 1e-9)
    expect_equal(risk$random_bits, 122)
  }
})

test_that("version 7 counter: equal counters between two runs, against enumeration", {
  # Every pair of seeds on [0, 2^5): count the equal counters of the two runs
  # of k, including runs longer than the seed range.
  bits <- 5
  s <- 2^bits
  for (k in c(1, 2, 7, 31, 32, 33, 100)) {
    seeds <- expand.grid(a = 0:(s - 1), b = 0:(s - 1))
    d <- seeds$a - seeds$b
    equal <- pmax(k - abs(d), 0)  # pairs (i, j) with a + i == b + j
    expect_equal(morvi:::equal_counters(k, bits), mean(equal), tolerance = 1e-12)
  }
  expect_equal(morvi:::equal_counters(0, bits), 0)
})

test_that("the collision odds grow with hosts, rate and time, and one process never collides with itself", {
  one <- uuid_collision_risk(1, 1e4, years = 100, processes = 1)
  expect_identical(one$expected_pairs, 0)
  expect_identical(uuid_collision_risk(1, 1e4, years = 100, precision = "fraction")$expected_pairs, 0)
  grid <- uuid_collision_risk(c(10, 100, 100, 100), c(1, 1, 10, 10), years = c(1, 1, 1, 10))
  expect_true(all(diff(grid$expected_pairs) > 0))
  expect_true(all(grid$probability <= grid$expected_pairs))
  expect_identical(grid$random_bits, rep(73, 4))
})

test_that("the At scale table in ?morvi is the function's", {
  rd <- tools::Rd_db("morvi")[["morvi-package.Rd"]]
  text <- paste(capture.output(tools::Rd2txt(rd, options = list(underline_titles = FALSE))),
                collapse = "\n")
  expect_match(text, "At scale", fixed = TRUE)
  p <- uuid_collision_risk(1000, 1e4, years = 10, processes = 8, version = "4")$probability
  expect_match(text, formatC(p, digits = 2, format = "g"), fixed = TRUE)
})

test_that("uuid_collision_risk() refuses what is no count", {
  expect_error(uuid_collision_risk(-1, 1), class = "morvi_error", regexp = "`hosts`")
  expect_error(uuid_collision_risk(1, NA), class = "morvi_error", regexp = "`keys_per_ms`")
  expect_error(uuid_collision_risk(1, 1, version = "5"), class = "morvi_error", regexp = "`version`")
})
