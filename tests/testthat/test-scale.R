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

test_that("every formula and every recycled argument, against exact values", {
  # fixtures/collision-risk.py works each row out in exact rational arithmetic
  # from the formulas in ?uuid_collision_risk and writes every number as a
  # hexadecimal float. Each call's four arguments have lengths 7, 3, 2 and 1,
  # each argument the longest in one call per layout, so a length left out
  # of the recycling shows as missing or misplaced rows.
  calls <- utils::read.csv(test_path("fixtures", "collision-risk-calls.csv"),
                           colClasses = "character")
  rows <- utils::read.csv(test_path("fixtures", "collision-risk.csv"), colClasses = "character")
  hex <- function(x) as.numeric(strsplit(x, " ", fixed = TRUE)[[1]])
  # Relative error element by element, so that 1e-37 and 1e12 in one column
  # are held to the same standard; an exact zero must be zero.
  close_to <- function(got, exact, what) {
    err <- ifelse(exact == 0, abs(got), abs(got / exact - 1))
    expect_true(all(err < 1e-12), label = paste(what, "off by", format(max(err), digits = 3)))
  }
  for (i in seq_len(nrow(calls))) {
    call <- calls[i, ]
    precision <- if (nzchar(call$precision)) call$precision else "counter"
    got <- uuid_collision_risk(hex(call$hosts), hex(call$keys_per_ms), years = hex(call$years),
                               processes = hex(call$processes), version = call$version,
                               precision = precision)
    exact <- rows[rows$call == call$call, ]
    what <- paste0("call ", i, " (version ", call$version, " ", call$precision, ")")
    expect_identical(nrow(got), nrow(exact), label = what)
    if (nrow(got) != nrow(exact)) next
    for (column in c("hosts", "keys_per_ms", "years", "processes")) {
      expect_identical(got[[column]], as.numeric(exact[[column]]), label = paste(what, column))
    }
    expect_identical(got$random_bits, as.numeric(exact$random_bits), label = what)
    expect_identical(got$version, rep(call$version, nrow(exact)), label = paste(what, "version"))
    expect_identical(got$precision, rep(if (call$version == "4") NA_character_ else precision, nrow(exact)),
                     label = paste(what, "precision"))
    close_to(got$keys, as.numeric(exact$keys), paste(what, "keys"))
    close_to(got$expected_pairs, as.numeric(exact$expected_pairs), paste(what, "expected_pairs"))
    close_to(got$probability, as.numeric(exact$probability), paste(what, "probability"))
  }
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
