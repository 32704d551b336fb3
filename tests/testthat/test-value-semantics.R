# Value semantics of the morvi_uuid vector: every replacement form and every
# verb that edits a vector leaves any other object holding the same record as
# it was, and gives what the same edit gives on the canonical text. Then the
# wording of comparison and combination errors.

texts <- c("018bcfe5-687b-7555-9555-555509080706",
           "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8", NA)
nil_text <- "00000000-0000-0000-0000-000000000000"

# A snapshot that shares no memory with `x`.
deep_copy <- function(x) unserialize(serialize(x, NULL))

# Each edit runs with `x` bound to the vector and `v` to the nil UUID; its
# oracle is the same code on the canonical text, where base R's vectors have
# value semantics.
edits <- list(
  quote(x[2] <- v),
  quote(x[c(TRUE, FALSE, TRUE)] <- v),
  quote(x[-1] <- v),
  quote(x[5] <- v),
  quote(x[] <- v),
  quote(x[[1]] <- v),
  quote(x[3:1] <- x),
  quote(x[2] <- NA),
  quote(is.na(x) <- 1),
  quote(length(x) <- 5),
  quote(length(x) <- 1),
  quote(names(x) <- NULL),
  quote(x <- replace(x, 2, v)),
  quote(x <- vctrs::vec_assign(x, 2, v)),
  quote(vctrs::vec_slice(x, 2) <- v),
  quote(x <- dplyr::coalesce(x, v)),
  quote(x <- dplyr::if_else(c(TRUE, FALSE, TRUE), x, v)),
  quote(x <- dplyr::case_when(is.na(x) ~ v, TRUE ~ x))
)

# The vector as the user may hold it: made here, or read back from a file
# (unserialized objects start with no references).
sources <- list(
  made = function() as_uuid(texts),
  read_back = function() {
    file <- tempfile(fileext = ".rds")
    on.exit(unlink(file))
    saveRDS(as_uuid(texts), file)
    readRDS(file)
  }
)

test_that("every edit of a copy, or of a function's argument, leaves the original as it was", {
  skip_if_not_installed("dplyr")
  nil <- as_uuid(nil_text)
  for (source in names(sources)) {
    for (edit in edits) {
      label <- paste0(source, ": ", deparse(edit))
      expected <- local({ x <- texts; v <- nil_text; eval(edit); x })

      u <- sources[[source]]()
      before <- deep_copy(u)
      copy <- local({ x <- u; v <- nil; eval(edit); x })
      expect_identical(u, before, info = label)
      expect_identical(as.character(copy), expected, info = label)

      edit_argument <- function(x) { v <- nil; eval(edit); x }
      edited <- edit_argument(u)
      expect_identical(u, before, info = paste(label, "(in a function)"))
      expect_identical(edited, copy, info = paste(label, "(in a function)"))
    }
  }
})

test_that("editing a copy of a data frame leaves the original frame as it was", {
  skip_if_not_installed("dplyr")
  nil <- as_uuid(nil_text)
  frame_edits <- list(
    quote(df$id[1] <- nil),
    quote(df$id[[2]] <- nil),
    quote(df[1, "id"] <- nil_text),
    quote(df[nrow(df) + 1, ] <- list(nil, 4L)),
    quote(df <- dplyr::mutate(df, id = replace(id, 2, nil))),
    quote(df <- dplyr::mutate(df, id = dplyr::coalesce(id, nil)))
  )
  for (edit in frame_edits) {
    label <- deparse(edit)
    expected <- local({ nil <- nil_text; df <- data.frame(id = texts, n = 1:3); eval(edit); df$id })
    original <- data.frame(id = as_uuid(texts), n = 1:3)
    before <- deep_copy(original)
    edited <- local({ df <- original; eval(edit); df })
    expect_identical(original, before, info = label)
    expect_identical(as.character(edited$id), as.character(expected), info = label)
  }
})

# Errors -----------------------------------------------------------------------

test_that("comparison and combination errors name the user's operand and give the user's call", {
  u <- as_uuid(texts[1:2])
  x <- u
  not_text <- function(subject, which) {
    paste0("^", subject, " must contain only UUID text, but ", which)
  }
  cases <- list(
    list(quote(u == "junk"), not_text("`e2`", "element 1 is not: \"junk\"")),
    list(quote("junk" == u), not_text("`e1`", "element 1 is not")),
    list(quote(u != c(texts[1], "junk")), not_text("`e2`", "element 2 is not: \"junk\"")),
    list(quote(u < "junk"), not_text("`e2`", "element 1 is not")),
    list(quote(u <= "junk"), not_text("`e2`", "element 1 is not")),
    list(quote("junk" > u), not_text("`e1`", "element 1 is not")),
    list(quote("junk" >= u), not_text("`e1`", "element 1 is not")),
    list(quote(c(u, "junk")), not_text("Argument 2", "element 1 is not: \"junk\"")),
    list(quote(c(u, u, c("junk", "junk"))), not_text("Argument 3", "elements 1 and 2 are not")),
    list(quote(c(u, extra = "junk")), not_text("`extra`", "element 1 is not")),
    list(quote(vctrs::vec_c(u, "junk")), not_text("Argument 2", "element 1 is not")),
    list(quote(vctrs::vec_c("junk", u)), not_text("Argument 1", "element 1 is not")),
    list(quote(u == 1), "^Can't combine `e1` <uuid> and `e2` <double>\\.$"),
    list(quote(c(u, 1)), "^Can't combine argument 1 <uuid> and argument 2 <double>\\.$"),
    list(quote(u == as_uuid(texts[c(1, 2, 1)])), "^Can't recycle `e1` \\(size 2\\) to match `e2` \\(size 3\\)\\.$"),
    list(quote(x[1] <- "junk"), not_text("`value`", "element 1 is not"), quote(`[<-`(x, 1, value = value)))
  )
  for (case in cases) {
    label <- deparse(case[[1]])
    err <- tryCatch({ eval(case[[1]]); NULL }, error = identity)
    expect_s3_class(err, "error")
    expect_match(conditionMessage(err), case[[2]], info = label)
    expected_call <- if (length(case) > 2L) case[[3]] else case[[1]]
    expect_identical(conditionCall(err), expected_call, info = label)
  }
  expect_identical(x, u)
})

test_that("a dplyr filter with bad text reports the comparison as written", {
  skip_if_not_installed("dplyr")
  df <- data.frame(id = as_uuid(texts))
  err <- tryCatch(dplyr::filter(df, id == "junk"), error = identity)
  expect_match(conditionMessage(err$parent), "^`e2` must contain only UUID text")
  expect_identical(conditionCall(err$parent), quote(id == "junk"))
})
