# Value semantics of the morvi_uuid vector: every replacement form and every
# verb that edits a vector leaves any other object holding the same record as
# it was, and gives what the same edit gives on the canonical text.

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

test_that("assigning into a vector that no one else holds still gives the right values", {
  # A loop of assignments into one local vector, the case where R may skip
  # copies: every element lands and the source vector is untouched.
  u <- as_uuid(texts)
  before <- deep_copy(u)
  x <- as_uuid(rep(NA_character_, 4))
  for (k in 1:3) x[k + 1] <- u[k]
  expect_identical(as.character(x), c(NA, texts))
  expect_identical(u, before)
})
