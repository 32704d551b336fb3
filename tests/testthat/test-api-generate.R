# The exported generators: shapes, argument checks, recycling in uuid_v5.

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
  err <- tryCatch(uuid_v5(dns, c("a", NA)), error = identity)
  expect_identical(conditionCall(err), quote(uuid_v5(dns, c("a", NA))))
})

test_that("uuid_v5 gives the known values and recycles a length-1 argument", {
  expected <- c(abc = "6cb8e707-0fc5-5f55-88d4-d4fed43e64a8",
                empty = "4ebd0208-8328-5d69-8c44-ec50939c0967",
                na_text = "8b5dcc67-03c9-51a8-8bf9-2246877b4b37")
  expect_identical(uuid_v5(dns, c("abc", "", "NA")), unname(expected))
  forms <- c(dns, toupper(dns), paste0("{", dns, "}"), paste0("urn:uuid:", dns))
  expect_identical(uuid_v5(forms, "abc"), rep(expected[["abc"]], 4))
  expect_identical(uuid_v5(c(dns, dns), c("abc", "")), unname(expected[1:2]))
  expect_identical(uuid_v5(dns, factor(c("abc", "abc"))), rep(expected[["abc"]], 2))
  raw <- uuid_v5(dns, c("abc", ""), as_raw = TRUE)
  expect_identical(raw, uuid_parse(unname(expected[1:2]), as = "raw"))
  # A length-1 argument recycles to length 0 as well.
  expect_identical(uuid_v5(dns, character(0)), character(0))
  expect_identical(uuid_v5(character(0), "abc", as_raw = TRUE), list())
})

test_that("uuid_v5 refuses mismatched lengths, naming both, before looking at elements", {
  expect_error(uuid_v5(c(dns, dns), c("a", "b", "c")),
               "^`namespace` and `name` must have the same length.*lengths 2 and 3\\.$",
               class = "morvi_error")
  expect_error(uuid_v5(character(0), c("a", "b")), "lengths 0 and 2")
  # The length check wins over NA elements and bad namespace text.
  expect_error(uuid_v5(c("zzz", NA), c("a", "b", NA)), "lengths 2 and 3")
})

test_that("uuid_v5 names the argument and element that hold NA or bad text", {
  expect_error(uuid_v5(dns, c("a", NA, "b", NA)),
               "^`name` must not contain NA, but elements 2 and 4 are NA\\.$",
               class = "morvi_error")
  expect_error(uuid_v5(NA, "a"), "^`namespace` must not contain NA, but element 1 is NA")
  expect_error(uuid_v5(c(dns, "not-a-uuid"), c("a", "b")),
               "^`namespace` must contain only UUID text, but element 2 is not: \"not-a-uuid\"\\.$",
               class = "morvi_error")
  expect_error(uuid_v5(1, "a"), "^`namespace` must be a character vector, not 1\\.$")
  expect_error(uuid_v5(dns, list("a")), "^`name` must be a character vector, not a list")
})

test_that("nil and max as text and as one bare raw vector", {
  expect_identical(uuid_nil(), "00000000-0000-0000-0000-000000000000")
  expect_identical(uuid_max(), "ffffffff-ffff-ffff-ffff-ffffffffffff")
  expect_identical(uuid_nil(as_raw = TRUE), as.raw(rep(0, 16)))
  expect_identical(uuid_max(TRUE), as.raw(rep(255, 16)))
})
