# The exported inspection functions: NA handling, parsed views, errors.

ref <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
ref_bytes <- as.raw(c(0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                      0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8))
mixed <- c(ref, NA, "zzz", NA, paste0("{", toupper(ref), "}"), "NA", uuid_nil())

test_that("validate and version keep NA elements in place and judge the rest", {
  expect_identical(uuid_validate(mixed), c(TRUE, NA, FALSE, NA, TRUE, FALSE, TRUE))
  expect_identical(uuid_version(mixed), c(4L, NA, NA, NA, 4L, NA, 0L))
  expect_identical(uuid_validate(NA), NA)
  expect_identical(uuid_version(c(NA, NA)), c(NA_integer_, NA_integer_))
  expect_identical(uuid_validate(character(0)), logical(0))
  expect_identical(uuid_version(factor(mixed)), uuid_version(mixed))
})

test_that("parse as string normalises every form and keeps NA in place", {
  x <- c(toupper(ref), NA, gsub("-", "", ref), paste0("urn:uuid:", ref), NA)
  expect_identical(uuid_parse(x), c(ref, NA, ref, ref, NA))
  expect_identical(uuid_parse(x, as = "string"), uuid_parse(x))
  expect_identical(uuid_parse(NA), NA_character_)
  expect_identical(uuid_parse(character(0)), character(0))
})

test_that("parse as raw gives the bytes; raw and fields refuse NA, naming `x`", {
  expect_identical(uuid_parse(c(ref, paste0("{", ref, "}")), as = "raw"),
                   list(ref_bytes, ref_bytes))
  expect_identical(uuid_parse(character(0), "raw"), list())
  for (as in c("raw", "fields")) {
    expect_error(uuid_parse(c(ref, NA), as = as),
                 "^`x` must not contain NA, but element 2 is NA\\.$", class = "morvi_error")
  }
})

test_that("parse as fields gives a plain data frame with typed columns", {
  x <- c(paste0("{", toupper(ref), "}"), "00000001-0002-0003-0405-000000000006",
         "5d3f81c2-a7e4-4b19-ce63-0c2f9b7a41d8")
  fields <- uuid_parse(x, as = "fields")
  expect_s3_class(fields, "data.frame", exact = TRUE)
  expect_identical(dim(fields), c(3L, 9L))
  expect_identical(row.names(fields), c("1", "2", "3"))
  expect_identical(vapply(fields, typeof, ""),
                   c(canonical = "character", version = "integer", variant = "character",
                     time_low = "character", time_mid = "character",
                     time_hi_and_version = "character",
                     clock_seq_hi_and_reserved = "character", clock_seq_low = "character",
                     node = "character"))
  expect_identical(unlist(fields[2, -(1:3)], use.names = FALSE),
                   c("00000001", "0002", "0003", "04", "05", "000000000006"))
  expect_identical(fields$canonical[1], ref)
  expect_identical(fields$variant, c("rfc4122", "ncs", "microsoft"))
  empty <- uuid_parse(character(0), as = "fields")
  expect_identical(dim(empty), c(0L, 9L))
  expect_type(empty$version, "integer")
  # A data frame that works with the usual tools.
  expect_identical(rbind(fields, fields)$version, rep(c(4L, 0L, 4L), 2))
})

test_that("parse refuses text that is no UUID, naming the elements and the first text", {
  for (as in c("string", "raw", "fields")) {
    expect_error(uuid_parse(c(ref, NA[as == "string"], "zzz"), as = as),
                 "^`x` must contain only UUID text, but element [23] is not: \"zzz\"\\.$",
                 class = "morvi_error")
  }
  expect_error(uuid_parse(c("a", ref, "b", "c", "d", "e", "f", "g")),
               "elements 1, 3, 4, 5, 6 and 2 more are not; the first is \"a\"\\.$")
  # The offending text is escaped and shortened in the message.
  expect_error(uuid_parse(c(ref, "a\tb")), "element 2 is not: \"a\\\\tb\"")
  expect_error(uuid_parse(strrep("z", 200)), "\"z{50,60}\\.\\.\\.\"\\.$")
})

test_that("argument errors name `x` and `as` and report the user's call", {
  for (f in list(uuid_validate, uuid_version, uuid_parse, uuid_timestamp)) {
    expect_error(f(1:3), "^`x` must be a character vector, not an integer vector of length 3\\.$",
                 class = "morvi_error")
    expect_error(f(NULL), "^`x` must be a character vector, not NULL\\.$")
    expect_error(f(list(ref)), "^`x` must be a character vector, not a list of length 1\\.$")
  }
  expect_error(uuid_parse(ref, as = "bytes"),
               "^`as` must be one of \"string\", \"raw\", \"fields\", not \"bytes\"\\.$",
               class = "morvi_error")
  expect_error(uuid_parse(ref, as = c("raw", "fields")), "^`as` must be one of")
  err <- tryCatch(uuid_parse(ref, as = "bytes"), error = identity)
  expect_identical(conditionCall(err), quote(uuid_parse(ref, as = "bytes")))
})
