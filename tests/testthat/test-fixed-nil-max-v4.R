# nil, max and version-4 results: values and shapes.

test_that("nil and max as text and as one bare raw vector", {
  expect_identical(morvi:::uuid_core_nil(FALSE), "00000000-0000-0000-0000-000000000000")
  expect_identical(morvi:::uuid_core_max(FALSE), "ffffffff-ffff-ffff-ffff-ffffffffffff")
  expect_identical(morvi:::uuid_core_nil(TRUE), as.raw(rep(0, 16)))
  expect_identical(morvi:::uuid_core_max(TRUE), as.raw(rep(255, 16)))
  for (value in list(morvi:::uuid_core_nil(FALSE), morvi:::uuid_core_max(TRUE))) {
    expect_null(attributes(value))
  }
  expect_identical(Encoding(morvi:::uuid_core_nil(FALSE)), "unknown")  # ASCII
})

test_that("version 4: counts, empty results and shapes", {
  expect_identical(morvi:::uuid_core_v4(0L, FALSE), character(0))
  expect_identical(morvi:::uuid_core_v4(-5L, TRUE), list())
  one_raw <- morvi:::uuid_core_v4(1L, TRUE)
  expect_type(one_raw, "list")
  expect_length(one_raw, 1)
  expect_identical(lengths(morvi:::uuid_core_v4(3L, TRUE)), rep(16L, 3))
  expect_null(attributes(morvi:::uuid_core_v4(3L, TRUE)))
  expect_null(attributes(morvi:::uuid_core_v4(3L, FALSE)))
})

test_that("version 4 texts carry version 4 and the RFC variant, and differ", {
  x <- morvi:::uuid_core_v4(10000L, FALSE)
  expect_true(all(grepl("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$", x)))
  expect_identical(anyDuplicated(x), 0L)
  raw <- morvi:::uuid_core_v4(1000L, TRUE)
  expect_true(all(vapply(raw, function(r) (as.integer(r[7]) %/% 16L) == 4L, logical(1))))
  expect_true(all(vapply(raw, function(r) (as.integer(r[9]) %/% 64L) == 2L, logical(1))))
})

test_that("a million raw values fit, whatever the protection stack holds", {
  skip_on_cran()
  x <- morvi:::uuid_core_v4(1e6, TRUE)
  expect_length(x, 1e6)
  expect_identical(lengths(x[c(1, 1e6)]), c(16L, 16L))
})
