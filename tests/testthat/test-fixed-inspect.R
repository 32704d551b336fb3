# Validation, version detection and the strict parsed views through R.

ref <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
ref_bytes <- as.raw(c(0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                      0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8))

test_that("validate and version answer per text and never stop", {
  texts <- c(ref, toupper(ref), gsub("-", "", ref), paste0("{", ref, "}"),
             paste0("urn:uuid:", ref), "00000000-0000-0000-0000-000000000000",
             "ffffffff-ffff-ffff-ffff-ffffffffffff", "5d3f81c2-a7e4-9b19-1e63-0c2f9b7a41d8",
             "", "not-a-uuid", paste0("URN:UUID:", ref), paste0(" ", ref), "NA", "zzz")
  expect_identical(morvi:::uuid_core_validate(texts), rep(c(TRUE, FALSE), c(8, 6)))
  expect_identical(morvi:::uuid_core_version(texts),
                   c(rep(4L, 5), 0L, 15L, 9L, rep(NA_integer_, 6)))
})

test_that("results carry no attributes and empty input gives empty results", {
  named <- c(a = ref, b = "zzz")
  expect_null(attributes(morvi:::uuid_core_validate(named)))
  expect_null(attributes(morvi:::uuid_core_version(named)))
  expect_identical(morvi:::uuid_core_version(character(0)), integer(0))
  expect_identical(morvi:::uuid_core_parse_raw(character(0)), list())
  expect_identical(morvi:::uuid_core_parse_string(character(0)), character(0))
  empty <- morvi:::uuid_core_parse_fields(character(0))
  expect_identical(lengths(empty), setNames(rep(0L, 9), names(empty)))
  expect_type(empty$version, "integer")
  expect_null(attributes(morvi:::uuid_core_parse_string(c(x = ref))))
})

test_that("every accepted form parses to the same bytes and canonical text", {
  forms <- c(paste0("{", toupper(ref), "}"), gsub("-", "", ref), paste0("urn:uuid:", ref),
             "5d3f81c2-A7e4-4B19-8e63-0C2f9b7a41d8")
  expect_identical(morvi:::uuid_core_parse_raw(forms), rep(list(ref_bytes), 4))
  expect_identical(morvi:::uuid_core_parse_string(forms), rep(ref, 4))
})

test_that("field columns: order, types, labels and leading zeros", {
  texts <- c(paste0("{", toupper(ref), "}"), "00000001-0002-0003-0405-000000000006",
             "5d3f81c2-a7e4-4b19-7f63-0c2f9b7a41d8", "5d3f81c2-a7e4-4b19-8063-0c2f9b7a41d8",
             "5d3f81c2-a7e4-4b19-bf63-0c2f9b7a41d8", "5d3f81c2-a7e4-4b19-c063-0c2f9b7a41d8",
             "5d3f81c2-a7e4-4b19-df63-0c2f9b7a41d8", "5d3f81c2-a7e4-4b19-e063-0c2f9b7a41d8",
             "ffffffff-ffff-ffff-ffff-ffffffffffff")
  fields <- morvi:::uuid_core_parse_fields(texts)
  expect_identical(names(attributes(fields)), "names")
  expect_named(fields, c("canonical", "version", "variant", "time_low", "time_mid",
                         "time_hi_and_version", "clock_seq_hi_and_reserved", "clock_seq_low", "node"))
  expect_identical(fields$canonical[1], ref)
  expect_identical(fields$version, c(4L, 0L, 4L, 4L, 4L, 4L, 4L, 4L, 15L))
  expect_identical(fields$variant, c("rfc4122", "ncs", "ncs", "rfc4122", "rfc4122",
                                     "microsoft", "microsoft", "future", "future"))
  row <- vapply(fields[-c(1:3)], `[`, "", 2)
  expect_identical(unname(row), c("00000001", "0002", "0003", "04", "05", "000000000006"))
  first <- vapply(fields[-c(1:3)], `[`, "", 1)
  expect_identical(unname(first), c("5d3f81c2", "a7e4", "4b19", "8e", "63", "0c2f9b7a41d8"))
  for (column in fields) expect_null(attributes(column))
})

test_that("a bad element fails the whole strict call and names the text on stderr", {
  texts <- c(ref, "zzz", ref)
  for (routine in c("uuid_core_parse_raw", "uuid_core_parse_string", "uuid_core_parse_fields")) {
    result <- capture_abort(getFromNamespace(routine, "morvi")(texts))
    expect_identical(result$error, paste("User function panicked:", routine))
    expect_match(result$diagnostic, "invalid UUID supplied in `x`: zzz", fixed = TRUE)
  }
  empty <- capture_abort(morvi:::uuid_core_parse_raw(""))
  expect_match(empty$diagnostic, "invalid UUID supplied in `x`: $")
  na_text <- capture_abort(morvi:::uuid_core_parse_string("NA"))
  expect_identical(na_text$error, "User function panicked: uuid_core_parse_string")
  expect_error(morvi:::uuid_core_parse_fields(c(ref, NA)), "^Must not be NA\\.$")
})

test_that("validate, version and parse to raw agree per element across interrupt checks", {
  # 2^16 + 3 texts: the conversion reads them in regions of 2^16 and the raw
  # list is built 512 at a time, so an offset lost at either shows.
  n <- 2^16 + 3
  texts <- morvi:::uuid_core_v4(n, FALSE)
  bytes_of <- function(text) {
    digits <- gsub("-", "", text)
    as.raw(strtoi(substring(digits, seq(1, 31, 2), seq(2, 32, 2)), 16L))
  }
  picks <- c(1, 512, 513, 2^16, 2^16 + 1, n)
  expect_identical(morvi:::uuid_core_parse_raw(texts)[picks], lapply(texts[picks], bytes_of))
  texts[2^16 + 2] <- "zzz"
  texts[2^16 + 1] <- "5d3f81c2-a7e4-9b19-1e63-0c2f9b7a41d8"
  expect_identical(which(!morvi:::uuid_core_validate(texts)), 65538L)
  versions <- morvi:::uuid_core_version(texts)
  expect_identical(versions[c(2^16, 2^16 + 1, 2^16 + 2, n)], c(4L, 9L, NA, 4L))
})

test_that("an NA anywhere outranks a text that does not parse, and the first bad text is named", {
  for (routine in c("uuid_core_validate", "uuid_core_version", "uuid_core_parse_raw")) {
    f <- getFromNamespace(routine, "morvi")
    expect_error(f(c("zzz", ref, NA)), "^Must not be NA\\.$")
    expect_error(f(c(rep(ref, 2^16 + 1), NA)), "^Must not be NA\\.$")
  }
  bad <- capture_abort(morvi:::uuid_core_parse_raw(c(ref, "first-bad", ref, "second-bad")))
  expect_match(bad$diagnostic, "invalid UUID supplied in `x`: first-bad", fixed = TRUE)
})

test_that("non-ASCII texts are refused whatever their encoding", {
  # Both are 36 bytes long: the length alone does not refuse them.
  accented <- paste0(substr(ref, 1, 34), "\u00e9")
  latin <- iconv(paste0(substr(ref, 1, 35), "\u00e9"), "UTF-8", "latin1")
  expect_identical(c(nchar(accented, "bytes"), nchar(latin, "bytes")), c(36L, 36L))
  expect_identical(morvi:::uuid_core_validate(c(accented, latin)), c(FALSE, FALSE))
})
