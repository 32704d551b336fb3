test_that("citation() gives the year without a warning", {
  expect_silent(cit <- citation("morvi"))
  text <- format(cit, style = "text")
  expect_false(any(grepl("????", text, fixed = TRUE)))
  expect_match(paste(text, collapse = " "), "\\([0-9]{4}\\)")
})

test_that("?morvi lists every failure kind, one line each, and no other", {
  rd <- tools::Rd_db("morvi")[["morvi-package.Rd"]]
  tag <- function(x) attr(x, "Rd_tag")
  title <- function(x) paste(unlist(x[[1L]]), collapse = "")
  section <- Filter(function(x) identical(tag(x), "\\section") && title(x) == "Failure kinds", rd)
  expect_length(section, 1L)
  body <- section[[1L]][[2L]]
  lists <- Filter(function(x) identical(tag(x), "\\itemize"), body)
  expect_length(lists, 1L)
  items <- lists[[1L]]
  # Each item opens with the kind's name in \code{}.
  starts <- which(vapply(items, function(x) identical(tag(x), "\\item"), TRUE))
  listed <- vapply(starts, function(i) {
    rest <- items[-seq_len(i)]
    first <- Find(function(x) !(identical(tag(x), "TEXT") && !nzchar(trimws(x))), rest)
    if (identical(tag(first), "\\code")) paste(unlist(first), collapse = "") else NA_character_
  }, "")
  expect_false(anyNA(listed))
  expect_false(anyDuplicated(listed) > 0)
  expect_setequal(listed, names(morvi:::native_tables$failure_kinds))
})
