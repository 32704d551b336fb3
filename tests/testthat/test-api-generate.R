# The exported generators: shapes and argument checks (name-based ones in
# test-api-name-based.R).

dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
generators <- list(uuid_v4 = uuid_v4, uuid_v7 = uuid_v7, uuid_v6 = uuid_v6, uuid_v1 = uuid_v1)
version_digit <- c(uuid_v4 = "4", uuid_v7 = "7", uuid_v6 = "6", uuid_v1 = "1")

test_that("each generator gives n texts or n raw vectors of its version", {
  for (name in names(generators)) {
    generate <- generators[[name]]
    texts <- generate(3)
    expect_type(texts, "character")
    expect_length(texts, 3)
    expect_identical(substr(texts, 15, 15), rep(version_digit[[name]], 3), label = name)
    expect_identical(uuid_validate(texts), rep(TRUE, 3))
    expect_length(generate(), 1)
    raw <- generate(2L, as_raw = TRUE)
    expect_type(raw, "list")
    expect_identical(lengths(raw), c(16L, 16L))
    expect_identical(generate(0), character(0))
    expect_identical(generate(0L, TRUE), list())
  }
})

test_that("bad `n` and `as_raw` are refused in R with messages that name them", {
  bad_n <- list(-1, 1.5, NA, NA_integer_, NULL, integer(0), c(1, 2), "3", TRUE, 2^31,
                Inf, factor("1"))
  for (n in bad_n) {
    for (generate in generators) {
      expect_error(generate(n), "^`n` must be", class = "morvi_error")
    }
  }
  bad_flag <- list(NA, 1, "TRUE", NULL, logical(0), c(TRUE, FALSE))
  for (flag in bad_flag) {
    expect_error(uuid_v7(1, flag), "^`as_raw` must be TRUE or FALSE", class = "morvi_error")
    expect_error(uuid_nil(flag), "^`as_raw` must be TRUE or FALSE", class = "morvi_error")
    expect_error(uuid_v5(dns, "a", flag), "^`as_raw` must be TRUE or FALSE")
  }
  expect_error(uuid_v4(2^31), "at most 2147483647")
  expect_error(uuid_v4(-1), "not -1\\.$")
})

test_that("errors report the user's call, not an internal helper", {
  err <- tryCatch(uuid_v6(n = -1), error = identity)
  expect_identical(conditionCall(err), quote(uuid_v6(n = -1)))
  err <- tryCatch(uuid_max(as_raw = "yes"), error = identity)
  expect_identical(conditionCall(err), quote(uuid_max(as_raw = "yes")))
  err <- tryCatch(uuid_v5(dns, TRUE), error = identity)
  expect_identical(conditionCall(err), quote(uuid_v5(dns, TRUE)))
})

test_that("nil and max as text and as one bare raw vector", {
  expect_identical(uuid_nil(), "00000000-0000-0000-0000-000000000000")
  expect_identical(uuid_max(), "ffffffff-ffff-ffff-ffff-ffffffffffff")
  expect_identical(uuid_nil(as_raw = TRUE), as.raw(rep(0, 16)))
  expect_identical(uuid_max(TRUE), as.raw(rep(255, 16)))
})
