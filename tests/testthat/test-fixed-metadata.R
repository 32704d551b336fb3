# The routine metadata object and the wrapper source generated from it.

make_wrappers <- function(use_symbols, package_name) {
  .Call(morvi:::wrap__make_morvi_wrappers, use_symbols, package_name)
}

read_fixture <- function(name) {
  path <- test_path("fixtures", name)
  rawToChar(readBin(path, "raw", file.size(path)))
}

test_that("the generated text matches the committed expected files", {
  for (case in list(list(TRUE, "morvi", "wrappers-symbols-morvi.txt", 57),
                    list(FALSE, "abc", "wrappers-strings-abc.txt", 53))) {
    text <- make_wrappers(case[[1]], case[[2]])
    expect_identical(text, read_fixture(case[[3]]))
    lines <- strsplit(text, "\n", fixed = TRUE)[[1]]
    expect_length(lines, case[[4]])
    expect_true(endsWith(text, ")\n\n"))
    expect_false(any(grepl("[ \t]$", lines)))
    expect_false(any(grepl("get_morvi_metadata|make_morvi_wrappers <-", lines)))
  }
})

test_that("the package's own wrapper file is the generator's output", {
  committed <- test_path("..", "..", "R", "wrappers.R")
  skip_if_not(file.exists(committed), "not run from the source tree")
  expect_identical(rawToChar(readBin(committed, "raw", file.size(committed))),
                   make_wrappers(TRUE, "morvi"))
})

test_that("the package name is inserted verbatim, the make call's name comes from the table", {
  strings <- strsplit(make_wrappers(FALSE, ""), "\n", fixed = TRUE)[[1]]
  expect_identical(strings[4], '#   .Call("wrap__make_morvi_wrappers", use_symbols = FALSE, package_name = "")')
  expect_true(all(grepl('PACKAGE = "")$', grep("<- function", strings, value = TRUE))))
  symbols <- strsplit(make_wrappers(TRUE, ""), "\n", fixed = TRUE)[[1]]
  expect_identical(symbols[7], "#' @useDynLib , .registration = TRUE")
  abc <- strsplit(make_wrappers(TRUE, "abc"), "\n", fixed = TRUE)[[1]]
  expect_identical(abc[4], '#   .Call("wrap__make_morvi_wrappers", use_symbols = TRUE, package_name = "abc")')
  expect_identical(abc[7], "#' @useDynLib abc, .registration = TRUE")
})

test_that("bad arguments to the generator are R errors", {
  expect_error(make_wrappers(NA, "x"), "^Must not be NA\\.$")
  expect_error(make_wrappers(TRUE, NA_character_), "^Must not be NA\\.$")
  expect_error(make_wrappers(1, "x"), "^Expected Logicals got Doubles$")
  expect_error(make_wrappers(TRUE, list("x")), "^Expected Strings got List$")
})

test_that("the metadata object is the one the package has always published", {
  meta <- .Call(morvi:::wrap__get_morvi_metadata)
  expect_identical(meta, readRDS(test_path("fixtures", "metadata.rds")))
  expect_identical(vapply(meta$functions, `[[`, "", "mod_name"), c(
    "uuid_core_v7", "uuid_core_v4", "uuid_core_v6", "uuid_core_v1", "uuid_core_v5",
    "uuid_core_validate", "uuid_core_version", "uuid_core_parse_string", "uuid_core_parse_raw",
    "uuid_core_parse_fields", "uuid_core_nil", "uuid_core_max", "get_morvi_metadata",
    "make_morvi_wrappers"))
  by_name <- setNames(meta$functions, vapply(meta$functions, `[[`, "", "mod_name"))
  for (record in meta$functions) {
    expect_named(record, c("doc", "core_name", "mod_name", "r_name", "args", "return.type", "hidden"))
    expect_identical(record$core_name, record$mod_name)
    expect_identical(record$r_name, record$mod_name)
  }
  expect_identical(names(which(vapply(by_name, `[[`, NA, "hidden"))),
                   c("get_morvi_metadata", "make_morvi_wrappers"))
  expect_identical(by_name$get_morvi_metadata$args, list())
  expect_identical(by_name$uuid_core_v5$args[[1]], list(name = "namespace", arg_type = "vector"))
  expect_identical(by_name$make_morvi_wrappers$args[[2]], list(name = "package_name", arg_type = "textref"))
  expect_identical(meta$impls, list())
})

test_that("the contract routines are registered first, in table order; extensions follow", {
  meta <- .Call(morvi:::wrap__get_morvi_metadata)
  registered <- getDLLRegisteredRoutines("morvi")$.Call
  entries <- paste(names(registered), vapply(registered, `[[`, 0L, "numParameters"))
  contract <- readLines(test_path("fixtures", "registered-routines.txt"))
  expect_identical(head(entries, length(contract)), contract)
  expect_identical(contract, vapply(meta$functions, function(r) {
    paste0("wrap__", r$mod_name, " ", length(r$args))
  }, ""))
  extensions <- names(registered)[-seq_along(contract)]
  expect_true(length(extensions) > 0)
  expect_true(all(startsWith(extensions, "wrap__morvi_")))
  for (use_symbols in c(TRUE, FALSE)) {
    expect_false(grepl("wrap__morvi_", make_wrappers(use_symbols, "morvi"), fixed = TRUE))
  }
})
