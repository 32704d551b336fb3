# The exported inspection functions and uuid_format(): text and bytes, NA,
# names, the parsed views and their errors.

ref <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
ref_bytes <- as.raw(c(0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                      0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8))
mixed <- c(ref, NA, "zzz", NA, paste0("{", toupper(ref), "}"), "NA", uuid_nil())
styles <- c("hyphenated", "simple", "braced", "urn")

# 1e5 UUIDs of every version the package makes, the two fixed ones and random
# bytes of every variant and version nibble, as text and as a list of bytes.
round_trip_set <- local({
  n <- 12000L
  text <- c(uuid_v1(n), uuid_v3(uuid_v4(n), as.character(seq_len(n))), uuid_v4(n), uuid_v6(n),
            uuid_v7(n), uuid_v5(uuid_v4(n), as.character(seq_len(n))),
            uuid_v8(uuid_v4(n, as_raw = TRUE)), uuid_nil(), uuid_max())
  random <- lapply(seq_len(1e5 - length(text)), function(i) as.raw(sample.int(256L, 16L, TRUE) - 1L))
  bytes <- c(uuid_parse(text, as = "raw"), random)
  list(bytes = bytes, text = uuid_format(bytes))
})

test_that("text to bytes to text is exact in every style, case and byte form", {
  b <- round_trip_set$bytes
  text <- round_trip_set$text
  expect_length(b, 1e5)
  expect_setequal(uuid_version(text[1:84002]), c(0L, 1L, 3:8, 15L))
  expect_true(all(grepl("^[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}$", text)))
  expect_identical(uuid_parse(text, as = "raw"), b)
  matrix_form <- matrix(unlist(b), nrow = 16L)
  expect_identical(uuid_format(matrix_form), text)
  for (style in styles) {
    for (upper in c(FALSE, TRUE)) {
      styled <- uuid_format(b, style = style, upper = upper)
      expect_identical(uuid_parse(styled, as = "raw"), b)
      expect_identical(uuid_parse(styled), text)
      expect_identical(uuid_format(styled, style = style, upper = upper), styled)
    }
  }
  # The digits are those of the bytes, byte 1 first.
  expect_identical(substr(gsub("-", "", text[1:50]), 1L, 2L),
                   vapply(b[1:50], function(r) sprintf("%02x", as.integer(r[1])), ""))
})

test_that("text and bytes of the same UUIDs give identical answers", {
  b <- round_trip_set$bytes
  text <- round_trip_set$text
  matrix_form <- matrix(unlist(b), nrow = 16L)
  expect_identical(uuid_validate(b), uuid_validate(text))
  expect_identical(uuid_version(b), uuid_version(text))
  expect_identical(uuid_version(matrix_form), uuid_version(text))
  expect_identical(uuid_parse(b), text)
  expect_identical(uuid_parse(matrix_form, as = "raw"), b)
  expect_identical(uuid_parse(b[1:2000], as = "fields"), uuid_parse(text[1:2000], as = "fields"))
  # One raw vector of 16 bytes is one UUID.
  expect_identical(uuid_format(ref_bytes, style = "braced"), paste0("{", ref, "}"))
  expect_identical(uuid_version(ref_bytes), 4L)
  expect_identical(uuid_parse(ref_bytes, as = "raw"), list(ref_bytes))
})

test_that("a blob column, as a database gives it, formats like the list", {
  skip_if_not_installed("blob")
  b <- round_trip_set$bytes[1:1000]
  column <- blob::as_blob(c(b, list(NULL)))
  expect_identical(uuid_format(column), c(round_trip_set$text[1:1000], NA))
  expect_identical(uuid_parse(column, as = "raw"), c(b, list(NULL)))
})

test_that("the styles and cases of uuid_format", {
  expect_identical(
    vapply(styles, function(s) uuid_format(list(ref_bytes), style = s, upper = TRUE), ""),
    c(hyphenated = toupper(ref), simple = toupper(gsub("-", "", ref)),
      braced = paste0("{", toupper(ref), "}"), urn = paste0("urn:uuid:", toupper(ref))))
  expect_identical(uuid_format(list()), character(0))
  expect_identical(uuid_format(matrix(raw(0), nrow = 16L)), character(0))
})

test_that("NA and NULL: missing in every answer, refused only by the field view", {
  expect_identical(uuid_validate(mixed), c(TRUE, NA, FALSE, NA, TRUE, FALSE, TRUE))
  expect_identical(uuid_version(mixed), c(4L, NA, NA, NA, 4L, NA, 0L))
  expect_identical(uuid_version(factor(mixed)), uuid_version(mixed))
  expect_identical(uuid_validate(NA), NA)
  expect_identical(uuid_version(c(NA, NA)), c(NA_integer_, NA_integer_))
  x <- c(toupper(ref), NA, gsub("-", "", ref), paste0("urn:uuid:", ref), NA)
  expect_identical(uuid_parse(x), c(ref, NA, ref, ref, NA))
  expect_identical(uuid_parse(NA), NA_character_)
  # The raw view gives NULL for NA, so formatting it gives the NA back.
  raw <- uuid_parse(x, as = "raw")
  expect_identical(raw, list(ref_bytes, NULL, ref_bytes, ref_bytes, NULL))
  expect_identical(uuid_format(raw), uuid_parse(x))
  expect_identical(uuid_validate(raw), !is.na(x) | NA)
  expect_identical(uuid_version(raw), c(4L, NA, 4L, 4L, NA))
  expect_error(uuid_parse(c(ref, NA), as = "fields"),
               "^`x` must not contain NA, but element 2 is NA\\.$", class = "morvi_error")
  expect_error(uuid_parse(list(NULL, ref_bytes, NULL), as = "fields"),
               "^`x` must not contain NULL, but elements 1 and 3 are NULL\\.$",
               class = "morvi_error")
})

test_that("validation answers FALSE for bytes that are not 16; the others refuse them", {
  bad <- list(ref_bytes, raw(15), NULL, raw(0), as.raw(1:17))
  expect_identical(uuid_validate(bad), c(TRUE, FALSE, NA, FALSE, FALSE))
  expect_identical(uuid_validate(raw(3)), FALSE)
  for (f in list(uuid_version, uuid_parse, uuid_format)) {
    expect_error(f(bad), paste0("^`x` must hold 16 bytes per UUID, but elements 2, 4 and 5 do ",
                                "not; the first has 15 bytes\\.$"), class = "morvi_error")
    expect_error(f(raw(3)), "^`x` must be a raw vector of length 16, not a raw vector of length 3\\.$")
  }
  expect_error(uuid_parse(bad[1:2], as = "raw"), "but element 2 has 15 bytes\\.$")
})

test_that("names stay where toupper() keeps them", {
  named <- c(a = ref, b = NA, c = "zzz")
  expect_named(uuid_validate(named), c("a", "b", "c"))
  expect_named(uuid_version(named), c("a", "b", "c"))
  expect_identical(uuid_parse(named[-3]), c(a = ref, b = NA))
  expect_named(uuid_parse(named[-3], as = "raw"), c("a", "b"))
  expect_identical(uuid_format(list(k = ref_bytes), style = "simple"), c(k = gsub("-", "", ref)))
  m <- matrix(c(ref_bytes, ref_bytes), nrow = 16L, dimnames = list(NULL, c("p", "q")))
  expect_identical(uuid_format(m), c(p = ref, q = ref))
  # The field view numbers its rows; unnamed input gives unnamed results.
  expect_identical(row.names(uuid_parse(c(a = ref), as = "fields")), "1")
  expect_null(names(uuid_validate(c(ref, ref))))
  expect_null(attributes(uuid_format(list(ref_bytes))))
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
  expect_identical(rbind(fields, fields)$version, rep(c(4L, 0L, 4L), 2))
})

test_that("strict views refuse text that is no UUID, naming the elements and the first text", {
  for (as in c("string", "raw", "fields")) {
    expect_error(uuid_parse(c(ref, NA[as != "fields"], "zzz"), as = as),
                 "^`x` must contain only UUID text, but element [23] is not: \"zzz\"\\.$",
                 class = "morvi_error")
  }
  expect_error(uuid_format(c(ref, "zzz")), "but element 2 is not: \"zzz\"\\.$")
  expect_error(uuid_parse(factor(c(ref, "zzz"))), "but element 2 is not: \"zzz\"\\.$")
  expect_error(uuid_parse(c("a", ref, "b", "c", "d", "e", "f", "g")),
               "elements 1, 3, 4, 5, 6 and 2 more are not; the first is \"a\"\\.$")
  # The offending text is escaped and shortened in the message.
  expect_error(uuid_parse(c(ref, "a\tb")), "element 2 is not: \"a\\\\tb\"")
  expect_error(uuid_parse(strrep("z", 200)), "\"z{50,60}\\.\\.\\.\"\\.$")
})

test_that("arguments of the wrong form are refused with the user's call", {
  bytes_hint <- paste0("a character vector or UUID bytes \\(a list of raw vectors, a raw ",
                       "matrix with 16 rows or a raw vector of length 16\\), not ")
  cases <- list(
    list(quote(uuid_validate(1:3)), paste0("^`x` must be ", bytes_hint, "an integer vector of length 3\\.$")),
    list(quote(uuid_validate(TRUE)), paste0(bytes_hint, "TRUE\\.$")),
    list(quote(uuid_version(NULL)), paste0(bytes_hint, "NULL\\.$")),
    list(quote(uuid_parse(data.frame(x = ref))), paste0(bytes_hint, "a data frame\\.$")),
    list(quote(uuid_format(list(ref_bytes, ref))),
         "^`x` must be a list of raw vectors and NULLs, but element 2 is \"5d3f"),
    list(quote(uuid_validate(list(1L))), "but element 1 is 1L\\.$"),
    list(quote(uuid_format(matrix(raw(32), nrow = 8L))),
         "^`x` must be a raw matrix with 16 rows, one UUID per column, not a raw matrix with 8 rows\\.$"),
    list(quote(uuid_version(array(raw(32), c(16, 1, 2)))), "not a raw array of dimensions 16 x 1 x 2\\.$"),
    list(quote(uuid_format(ref, style = "compact")),
         "^`style` must be one of \"hyphenated\", \"simple\", \"braced\", \"urn\", \"base32hex\", .*, not \"compact\"\\.$"),
    list(quote(uuid_format(ref, upper = NA)), "^`upper` must be TRUE or FALSE, not NA\\.$"),
    list(quote(uuid_parse(ref, as = "bytes")),
         "^`as` must be one of \"string\", \"raw\", \"fields\", \"int64\", not \"bytes\"\\.$")
  )
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), case[[2]])
    expect_identical(conditionCall(err), case[[1]])
  }
})

test_that("strings served by an ALTREP class read like strings in memory", {
  skip_on_cran()  # compiles a shim
  texts <- c(uuid_v4(3), "zzz", NA, paste0("urn:uuid:", uuid_nil()))
  served <- served_strings(texts)
  expect_true(served_strings_is_altrep(served))
  expect_identical(uuid_validate(served), uuid_validate(texts))
  expect_identical(uuid_parse(served_strings(texts[-4]), as = "raw"),
                   uuid_parse(texts[-4], as = "raw"))
  expect_error(uuid_format(served), "but element 4 is not: \"zzz\"\\.$", class = "morvi_error")
  # A class whose every second answer is a 4096-byte text: each element is
  # read once, so the answers are what was served, and nothing overruns.
  shifting <- served_strings(rep(ref, 5), shifting = TRUE)
  expect_identical(uuid_validate(shifting), c(TRUE, FALSE, TRUE, FALSE, TRUE))
})

test_that("a call across many chunks answers as one and polls for interrupts", {
  # Past several chunks of the walk and the interrupt polls between them,
  # with values and refusals in the last chunk.
  x <- uuid_v7(70000)
  expect_identical(uuid_format(uuid_parse(x, as = "raw")), x)
  x[69999] <- "zzz"
  expect_identical(which(!uuid_validate(x)), 69999L)
  expect_error(uuid_parse(x), "but element 69999 is not: \"zzz\"\\.$")
})
