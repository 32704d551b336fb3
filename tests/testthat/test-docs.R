test_that("citation() gives the year without a warning", {
  expect_silent(cit <- citation("morvi"))
  text <- format(cit, style = "text")
  expect_false(any(grepl("????", text, fixed = TRUE)))
  expect_match(paste(text, collapse = " "), "\\([0-9]{4}\\)")
})
