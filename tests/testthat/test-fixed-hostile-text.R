# Text built to break a parser or a printer: every byte value, bytes above 0x7F
# under every encoding mark, format directives, megabyte strings and vectors
# of ten million elements. Nothing may crash; refusals are clean and the abort
# diagnostic repeats the refused text byte for byte.

ref <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
hex_bytes <- charToRaw("0123456789abcdefABCDEF")

# `ref` with byte `b` at 1-based position `p`.
with_byte <- function(p, b) {
  bytes <- charToRaw(ref)
  bytes[p] <- as.raw(b)
  rawToChar(bytes)
}

test_that("every byte value, alone and at digit and hyphen places of a 36-byte text", {
  singles <- vapply(1:255, function(b) rawToChar(as.raw(b)), "")
  expect_identical(morvi:::uuid_core_validate(singles), rep(FALSE, 255))
  expect_identical(morvi:::uuid_core_version(singles), rep(NA_integer_, 255))

  places <- c(digit_first = 1, hyphen_first = 9, variant = 20, hyphen_last = 24, digit_last = 36)
  cases <- expand.grid(b = 1:255, p = places)
  texts <- mapply(with_byte, cases$p, cases$b, USE.NAMES = FALSE)
  is_hyphen_place <- cases$p %in% c(9, 24)
  expected <- ifelse(is_hyphen_place, cases$b == 0x2d, as.raw(cases$b) %in% hex_bytes)
  expect_identical(morvi:::uuid_core_validate(texts), expected)
  expect_identical(morvi:::uuid_core_version(texts), ifelse(expected, 4L, NA_integer_))

  accepted <- texts[expected]
  expect_identical(morvi:::uuid_core_parse_string(accepted), tolower(accepted))
  expect_identical(morvi:::uuid_core_parse_fields(accepted)$canonical, tolower(accepted))
  expect_identical(lengths(morvi:::uuid_core_parse_raw(accepted)), rep(16L, length(accepted)))
  # Each refused text aborts the strict parse, and the diagnostic carries it.
  refused <- lapply(texts[!expected], function(text) capture_abort(morvi:::uuid_core_parse_raw(c(ref, text))))
  expect_identical(unique(vapply(refused, `[[`, "", "error")), "User function panicked: uuid_core_parse_raw")
  carried <- mapply(function(result, text) {
    grepl(paste0("invalid UUID supplied in `x`: ", text), result$diagnostic, fixed = TRUE, useBytes = TRUE)
  }, refused, texts[!expected])
  expect_identical(texts[!expected][!carried], character())
})

test_that("bytes above 0x7F are refused under every encoding mark", {
  utf8 <- paste0(substr(ref, 1, 34), "\u00e9")             # 36 bytes, marked UTF-8
  latin1 <- iconv(paste0(substr(ref, 1, 35), "\u00e9"), "UTF-8", "latin1")
  bytes <- with_byte(36, 0xff)
  Encoding(bytes) <- "bytes"
  texts <- c(utf8, latin1, bytes, paste0("{", utf8, "}"), paste0("urn:uuid:", bytes))
  expect_identical(Encoding(texts[1:3]), c("UTF-8", "latin1", "bytes"))
  expect_identical(nchar(texts, "bytes"), c(36L, 36L, 36L, 38L, 45L))
  expect_identical(morvi:::uuid_core_validate(texts), rep(FALSE, 5))
  expect_identical(morvi:::uuid_core_version(texts), rep(NA_integer_, 5))
  for (routine in c("uuid_core_parse_string", "uuid_core_parse_raw", "uuid_core_parse_fields")) {
    for (text in texts) {
      expect_identical(capture_abort(getFromNamespace(routine, "morvi")(text))$error,
                       paste("User function panicked:", routine))
    }
  }
})

test_that("the diagnostic writes refused bytes unchanged, never as a format", {
  skip_if_no_child_processes()
  # Format directives, a 0xFF byte, a latin1 byte that must not become UTF-8,
  # and a megabyte of every byte value that the diagnostic prints in pieces.
  formatted <- rawToChar(c(charToRaw("%s%n%d%%%p"), as.raw(0xff), charToRaw("%.99999f")))
  Encoding(formatted) <- "bytes"
  latin1 <- iconv("caf\u00e9 %s", "UTF-8", "latin1")
  big <- rawToChar(as.raw(rep_len(c(1:9, 11:255), 2^20)))  # no line end inside
  texts <- list(formatted, latin1, big)
  file <- tempfile(fileext = ".rds")
  saveRDS(texts, file)
  child <- run_child(c(
    sprintf("texts <- readRDS(%s)", deparse(file)),
    "for (text in texts) cat(tryCatch(morvi:::uuid_core_parse_string(text), error = conditionMessage), '\\n')",
    "cat('after', morvi:::uuid_core_validate(texts[[1]]), '\\n')"
  ))
  expect_identical(child$status, 0L)
  expect_identical(child$stdout, c(rep("User function panicked: uuid_core_parse_string ", 3), "after FALSE "))
  for (text in texts) {
    line <- c(charToRaw("invalid UUID supplied in `x`: "), charToRaw(text), charToRaw("\n"))
    expect_identical(length(grepRaw(line, child$stderr_raw, fixed = TRUE, all = TRUE)), 1L)
  }
})

test_that("megabyte strings and ten million elements pass through every inspector", {
  skip_on_cran()
  big <- strrep("5d3f81c2", 2^17)  # 1 MiB of hex digits
  expect_identical(morvi:::uuid_core_validate(c(big, ref, big)), c(FALSE, TRUE, FALSE))
  expect_identical(morvi:::uuid_core_version(c(ref, big)), c(4L, NA))
  result <- capture_abort(morvi:::uuid_core_parse_fields(c(ref, big)))
  expect_identical(result$error, "User function panicked: uuid_core_parse_fields")
  expect_true(grepl(big, result$diagnostic, fixed = TRUE))

  many <- rep(c(ref, "x"), 5e6)
  expect_identical(morvi:::uuid_core_validate(many), rep(c(TRUE, FALSE), 5e6))
  expect_identical(morvi:::uuid_core_version(many), rep(c(4L, NA), 5e6))
  valid <- rep(toupper(ref), 1e7)
  expect_identical(morvi:::uuid_core_parse_string(valid), rep(ref, 1e7))
  # The strict views read all ten million before refusing the last one.
  valid[1e7] <- "not the last uuid"
  for (routine in c("uuid_core_parse_raw", "uuid_core_parse_fields")) {
    result <- capture_abort(getFromNamespace(routine, "morvi")(valid))
    expect_identical(result$error, paste("User function panicked:", routine))
    expect_match(result$diagnostic, "invalid UUID supplied in `x`: not the last uuid", fixed = TRUE)
  }
})
