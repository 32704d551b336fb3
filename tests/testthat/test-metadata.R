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

test_that("the metadata object has the table's shape", {
  meta <- .Call(morvi:::wrap__get_morvi_metadata)
  expect_named(meta, c("name", "functions", "impls"))
  expect_identical(meta$name, "morvi")
  expect_identical(meta$impls, list())
  expect_null(names(meta$functions))
  names_in_order <- vapply(meta$functions, `[[`, "", "mod_name")
  expect_identical(names_in_order, c(
    "uuid_core_v7", "uuid_core_v4", "uuid_core_v6", "uuid_core_v1", "uuid_core_v5",
    "uuid_core_validate", "uuid_core_version", "uuid_core_parse_string", "uuid_core_parse_raw",
    "uuid_core_parse_fields", "uuid_core_nil", "uuid_core_max", "get_morvi_metadata",
    "make_morvi_wrappers"))
  for (record in meta$functions) {
    expect_named(record, c("doc", "core_name", "mod_name", "r_name", "args", "return.type", "hidden"))
    expect_identical(record$core_name, record$mod_name)
    expect_identical(record$r_name, record$mod_name)
  }
  expect_identical(vapply(meta$functions, `[[`, NA, "hidden"), rep(c(FALSE, TRUE), c(12, 2)))
  expect_identical(meta$functions[[13]]$args, list())
  expect_identical(meta$functions[[5]]$args[[1]], list(name = "namespace", arg_type = "vector"))
  expect_identical(meta$functions[[14]]$args[[2]], list(name = "package_name", arg_type = "textref"))
  expect_identical(meta$functions[[1]]$doc, " Generate version 7 UUIDs using the current time.\n @noRd")
  expect_identical(vapply(meta$functions, `[[`, "", "return.type")[c(1, 6, 10, 13, 14)],
                   c("RAny", "vector", "RList", "Metadata", "text"))
})

test_that("registration covers every record with its argument count", {
  meta <- .Call(morvi:::wrap__get_morvi_metadata)
  registered <- getDLLRegisteredRoutines("morvi")$.Call
  for (record in meta$functions) {
    entry <- registered[[paste0("wrap__", record$mod_name)]]
    expect_false(is.null(entry))
    expect_identical(entry$numParameters, length(record$args))
  }
  expect_length(registered, length(meta$functions))
})
