# Version 5 through R: vectors, namespace forms, name bytes and failures.

dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"

test_that("known values, pairwise over whole vectors", {
  expect_identical(
    morvi:::uuid_core_v5(rep(dns, 4), c("abc", "", "NA", "www.example.com"), FALSE),
    c("6cb8e707-0fc5-5f55-88d4-d4fed43e64a8", "4ebd0208-8328-5d69-8c44-ec50939c0967",
      "8b5dcc67-03c9-51a8-8bf9-2246877b4b37", "2ed6657d-e927-568b-95e1-2665a8aea6a2"))
})

test_that("the namespace may be written in any accepted form", {
  forms <- c(dns, toupper(dns), gsub("-", "", dns), paste0("{", dns, "}"), paste0("urn:uuid:", dns))
  expect_identical(morvi:::uuid_core_v5(forms, rep("abc", 5), FALSE),
                   rep("6cb8e707-0fc5-5f55-88d4-d4fed43e64a8", 5))
})

test_that("names are the bytes R stores, not the visible text", {
  utf8 <- "caf\u00e9"
  latin <- iconv(utf8, "UTF-8", "latin1")
  both <- morvi:::uuid_core_v5(c(dns, dns), c(utf8, latin), FALSE)
  expect_false(both[1] == both[2])
  expect_identical(both, morvi:::uuid_core_v5(c(dns, dns), c(utf8, latin), FALSE))
})

test_that("raw results carry version 5 and the RFC variant", {
  raw <- morvi:::uuid_core_v5(rep(dns, 3), c("a", "b", "c"), TRUE)
  expect_identical(lengths(raw), rep(16L, 3))
  for (r in raw) {
    expect_identical(as.integer(r[7]) %/% 16L, 5L)
    expect_identical(as.integer(r[9]) %/% 64L, 2L)
  }
  expect_identical(morvi:::uuid_core_v5(character(0), character(0), TRUE), list())
  expect_identical(morvi:::uuid_core_v5(character(0), character(0), FALSE), character(0))
})

test_that("failures: no recycling, a bad namespace, conversion errors first", {
  mismatch <- capture_abort(morvi:::uuid_core_v5(dns, c("a", "b", "c"), FALSE))
  expect_identical(mismatch$error, "User function panicked: uuid_core_v5")
  expect_match(mismatch$diagnostic, "`namespace` and `name` must be the same length after recycling.", fixed = TRUE)
  expect_match(mismatch$diagnostic, "left: 1\n right: 3", fixed = TRUE)

  bad <- capture_abort(morvi:::uuid_core_v5(c(dns, "zzz", dns), c("a", "b", "c"), FALSE))
  expect_identical(bad$error, "User function panicked: uuid_core_v5")
  expect_match(bad$diagnostic, "invalid UUID supplied in `namespace`: zzz", fixed = TRUE)

  # A conversion error wins over a length mismatch and over a bad namespace text.
  expect_error(morvi:::uuid_core_v5("zzz", c("a", NA), FALSE), "^Must not be NA\\.$")
  expect_error(morvi:::uuid_core_v5(c("zzz", "x"), "a", 1), "^Expected Logicals got Doubles$")
  expect_error(morvi:::uuid_core_v5(1, "a", NA), "^Expected Strings got Doubles$")
})
