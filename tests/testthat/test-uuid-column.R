# The morvi_uuid vector in the tools users put it in: base R, data.table,
# jsonlite, dplyr and tibble. Each row of a table runs one call twice, with
# `x` and `y` bound to vectors of the class and then to their canonical text
# (a plain character vector, where base R is its own oracle); `tx` and `ty`
# are always that text, so a row can put the class on either side of text.
# The results must agree once the class is taken off, unless the row says
# what the class gives instead. Then the invariant: base functions that
# rewrite text keep the class, and the package refuses what they leave.

a <- "018bcfe5-687b-7555-9555-555509080706"
b <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
c3 <- "ffffffff-ffff-ffff-ffff-ffffffffffff"
tx <- c(b, a, b, NA)
ty <- c(a, c3)

# The class taken off, inside lists and data frames too.
strip <- function(v) {
  if (inherits(v, "morvi_uuid")) {
    rest <- setdiff(oldClass(v), c("morvi_uuid", "vctrs_vctr", "character"))
    return(`class<-`(v, if (length(rest)) rest))
  }
  if (is.list(v)) {
    attrs <- attributes(v)
    v <- lapply(v, strip)
    attributes(v) <- attrs
  }
  v
}

# Runs `expr` with x and y bound as the class (or text) and tx, ty as text,
# in a frame whose top is the global environment (so data.table reads its
# own syntax there).
run_row <- function(expr, as_class) {
  env <- new.env(parent = globalenv())
  env$tx <- tx
  env$ty <- ty
  env$x <- if (as_class) as_uuid(tx) else tx
  env$y <- if (as_class) as_uuid(ty) else ty
  eval(expr, env)
}

# Each row: the call, and what the class gives when that is not what the
# text gives (quoted, evaluated with text bindings).
check_rows <- function(rows) {
  for (label in names(rows)) {
    row <- rows[[label]]
    got <- run_row(row$call, TRUE)
    want <- run_row(if (is.null(row$want)) row$call else row$want, FALSE)
    expect_identical(strip(got), strip(want), label = label)
    if (isTRUE(row$classed)) expect_s3_class(got, "morvi_uuid")
  }
}
row <- function(call, want = NULL, classed = FALSE) list(call = call, want = want, classed = classed)

test_that("base R takes the vector as its canonical text, on either side of text and with NA", {
  df_rows <- quote(data.frame(id = x, n = 1:4))
  check_rows(list(
    sprintf = row(quote(sprintf("id %s", x))),
    paste = row(quote(paste(x, ty[1], sep = "|"))),
    format = row(quote(format(x)), want = quote(x)),
    encodeString = row(quote(encodeString(x, quote = "'"))),
    as.vector = row(quote(as.vector(x))),
    "as.vector character" = row(quote(as.vector(x, "character"))),
    as.character = row(quote(as.character(x))),
    unlist = row(quote(unlist(list(x, y)))),
    "c text first" = row(quote(c(ty, x))),
    "c class first" = row(quote(c(x, toupper(ty))), want = quote(c(x, ty)), classed = TRUE),
    ifelse = row(quote(ifelse(c(TRUE, FALSE, TRUE, FALSE), x, ty[1]))),
    "ifelse other side" = row(quote(ifelse(c(TRUE, FALSE, TRUE, FALSE), ty[2], x))),
    cbind = row(quote(cbind(x, x))),
    "I() column" = row(quote(data.frame(id = I(x))$id)),
    "rbind class first" = row(quote(rbind(data.frame(id = x), data.frame(id = toupper(ty)))$id),
                              want = quote(c(x, ty)), classed = TRUE),
    "rbind text first" = row(quote(rbind(data.frame(id = ty), data.frame(id = x))$id)),
    "assign past the end" = row(quote({ z <- x; z[6] <- y[2]; z }), classed = TRUE),
    merge = row(bquote(merge(.(df_rows), data.frame(id = y, m = 1:2)))),
    "merge text key" = row(bquote(merge(data.frame(id = ty, m = 1:2), .(df_rows)))),
    split = row(quote(split(1:4, x))),
    "split the vector" = row(quote(split(x, c(1, 2, 1, 2))), classed = FALSE),
    table = row(quote(table(x, useNA = "ifany"))),
    tapply = row(quote(tapply(1:4, x, sum))),
    ave = row(quote(ave(1:4, x, FUN = sum))),
    by = row(bquote(c(by(.(df_rows), x, function(d) sum(d$n))))),
    aggregate = row(bquote(aggregate(n ~ id, .(df_rows), sum))),
    unique = row(quote(unique(x)), classed = TRUE),
    duplicated = row(quote(duplicated(x))),
    setdiff = row(quote(setdiff(x, y))),
    "setdiff other side" = row(quote(setdiff(ty, x))),
    union = row(quote(union(x, y))),
    intersect = row(quote(intersect(y, x))),
    match = row(quote(match(x, y))),
    "match text table" = row(quote(match(x, ty))),
    "match text x" = row(quote(match(ty, x))),
    "match empty table" = row(quote(match(x, character(0)))),
    "match empty class table" = row(quote(match(x, y[0]))),
    "%in%" = row(quote(x %in% y)),
    "%in% empty" = row(quote(x %in% x[0])),
    order = row(quote(order(x, decreasing = TRUE))),
    sort = row(quote(sort(x, na.last = TRUE)), classed = TRUE),
    rank = row(quote(rank(x, na.last = "keep"))),
    cat = row(quote(capture.output(cat(x, sep = "\n")))),
    writeLines = row(quote(capture.output(writeLines(x[1:3])))),
    startsWith = row(quote(startsWith(x, "5d"))),
    nchar = row(quote(nchar(x))),
    strsplit = row(quote(strsplit(x, "-", fixed = TRUE))),
    "as.matrix(df)" = row(bquote(as.matrix(.(df_rows)))),
    apply = row(bquote(apply(.(df_rows), 1, paste, collapse = "/"))),
    "t(df)" = row(bquote(t(.(df_rows))))
  ))
})

test_that("files give the text back, and as_uuid() makes the vector again", {
  x <- as_uuid(tx)
  rds <- tempfile(fileext = ".rds")
  csv <- tempfile(fileext = ".csv")
  on.exit(unlink(c(rds, csv)))
  saveRDS(data.frame(id = x), rds)
  expect_identical(readRDS(rds)$id, x)
  write.csv(data.frame(id = x, n = 1:4), csv, row.names = FALSE)
  expect_identical(as_uuid(read.csv(csv)$id), x)

  # A session without morvi (nor vctrs) gets the text: it reads, compares and
  # pastes as plain character.
  skip_if_no_child_processes()
  code <- sprintf(paste0("x <- readRDS('%s')$id; ",
                         "cat(is.character(x), identical(as.vector(x), c('%s', '%s', '%s', NA)), ",
                         "x[2] == '%s', paste(x[1]), 'morvi' %%in%% loadedNamespaces(), sep = '\\n')"),
                  rds, b, a, b, a)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(code)), stdout = TRUE)
  expect_identical(out, c("TRUE", "TRUE", "TRUE", b, "FALSE"))
})

test_that("data.table keys, joins, groups and writes the column as text", {
  skip_if_not_installed("data.table")
  file <- tempfile(fileext = ".csv")
  on.exit(unlink(file))
  check_rows(list(
    column = row(quote(data.table::data.table(id = x, n = 1:4)[c(4, 1)]$id), classed = TRUE),
    setkey = row(quote({
      dt <- data.table::data.table(id = x, n = 1:4)
      data.table::setkey(dt, id)
      list(dt$n, dt$id)
    })),
    "join on id" = row(quote(data.table::data.table(id = x, n = 1:4)[data.table::data.table(id = y), on = "id"])),
    "join text key" = row(quote(data.table::data.table(id = ty)[data.table::data.table(id = x, n = 1:4), on = "id"])),
    "by = id" = row(quote(data.table::data.table(id = x, n = 1:4)[, list(s = sum(n)), by = id])),
    "fwrite, fread" = row(bquote({
      data.table::fwrite(data.table::data.table(id = x), .(file))
      as_uuid(data.table::fread(.(file), na.strings = "")$id)
    }), want = quote(as_uuid(x)))
  ))
})

test_that("jsonlite writes the text, and as_uuid() reads it back", {
  skip_if_not_installed("jsonlite")
  check_rows(list(
    "toJSON vector" = row(quote(jsonlite::toJSON(x))),
    "toJSON data frame" = row(quote(jsonlite::toJSON(data.frame(id = x, n = 1:4)))),
    "fromJSON" = row(quote(as_uuid(jsonlite::fromJSON(jsonlite::toJSON(x)))), want = quote(as_uuid(x)))
  ))
})

test_that("dplyr and tibble keep working on the column, and read text keys as UUIDs", {
  skip_if_not_installed("dplyr")
  skip_if_not_installed("tibble")
  df <- quote(tibble::tibble(id = x, n = 1:4))
  check_rows(list(
    filter = row(bquote(dplyr::filter(.(df), id == toupper(ty[1]))), want = bquote(dplyr::filter(.(df), id == ty[1]))),
    "left_join text key" = row(bquote(dplyr::left_join(.(df), tibble::tibble(id = toupper(ty), m = 1:2), by = "id")),
                               want = bquote(dplyr::left_join(.(df), tibble::tibble(id = ty, m = 1:2), by = "id"))),
    inner_join = row(bquote(dplyr::inner_join(.(df), tibble::tibble(id = y, m = 1:2), by = "id"))),
    group_by = row(bquote(dplyr::summarise(dplyr::group_by(.(df), id), s = sum(n)))),
    arrange = row(bquote(dplyr::arrange(.(df), dplyr::desc(id)))),
    bind_rows = row(bquote(dplyr::bind_rows(.(df), .(df)))),
    "mutate replace" = row(bquote(dplyr::mutate(.(df), id = replace(id, 1, y[2])))),
    coalesce = row(quote(dplyr::coalesce(x, y[2])), classed = TRUE),
    if_else = row(quote(dplyr::if_else(is.na(x), y[1], x)), classed = TRUE)
  ))
  expect_match(format(tibble::tibble(id = as_uuid(tx)))[3], "<uuid>")
})

test_that("a base function that rewrites the text leaves a vector the package refuses, or plain text", {
  x <- as_uuid(c(b, a, NA))
  rewritten <- list(
    toupper = toupper(x), substr = substr(x, 1, 8), sub = sub("-", "", x),
    gsub = gsub("-", "", x), trimws = trimws(paste0(" ", x)), "attr<-" = `attr<-`("5d3f", "class", class(x)),
    structure = structure(c(b, "not a uuid"), class = class(x))
  )
  for (f in names(rewritten)) {
    v <- rewritten[[f]]
    if (!inherits(v, "morvi_uuid")) {
      expect_type(v, "character")
      next
    }
    bad <- which(!is.na(unclass(v)) & unclass(v) != unclass(x)[seq_along(v)])[1]
    for (reader in list(format, as.character, print, sort, order, uuid_format, uuid_parse)) {
      expect_error(reader(v), paste0("element ", bad, " holds"), class = "morvi_error", label = f)
    }
    # The inspectors answer for it as for text that is no UUID.
    expect_false(uuid_validate(v)[bad], label = f)
    expect_identical(uuid_version(v)[bad], NA_integer_, label = f)
    expect_identical(uuid_timestamp(v)[bad], .POSIXct(NA_real_, "UTC"), label = f)
  }
  # as_uuid() reads the text again, strictly: case and form are no fault,
  # a cut text is.
  expect_identical(as_uuid(rewritten$toupper), x)
  expect_identical(as_uuid(rewritten$gsub), x)
  expect_error(as_uuid(rewritten$substr), "^`x` must contain only UUID text, but elements 1 and 2 are not",
               class = "morvi_error")
  expect_error(levels(x) <- "a", "has no levels", class = "morvi_error")
  # A list under the class (as an older version made) is refused whole.
  old <- structure(list(hi = 1, mid = 2, lo = 3), class = c("morvi_uuid", "vctrs_rcrd", "vctrs_vctr"))
  expect_error(uuid_format(old), "a character vector of canonical UUID text, but it is a list", class = "morvi_error")
})
