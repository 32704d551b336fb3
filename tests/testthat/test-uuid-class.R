# The morvi_uuid vector: exact storage, the forms it is made from, vector
# semantics, order, and its life as a data-frame column (test-uuid-column.R
# has base R, data.table, jsonlite and dplyr row by row).

ref <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
ref_bytes <- as.raw(c(0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                      0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8))

# Canonical text written by R itself, an oracle apart from the native code.
hex_text <- function(bytes) {
  h <- paste(as.character(bytes), collapse = "")
  paste(substring(h, c(1, 9, 13, 17, 21), c(8, 12, 16, 20, 32)), collapse = "-")
}

# UUIDs whose halves or quarters hold the bit patterns that R or vctrs could
# read as missing or merge: NA_real_, NaN, Inf, -Inf, -0 in either half, over
# a background of zeros or of ones; NA_integer_ in each quarter; nil and max.
adversarial_bytes <- function() {
  doubles <- lapply(list(NA_real_, NaN, Inf, -Inf, -0, 0), writeBin, raw(), endian = "big")
  na_int <- writeBin(NA_integer_, raw(), endian = "big")
  out <- list(raw(16), as.raw(rep(0xff, 16)))
  for (fill in as.raw(c(0x00, 0xff))) {
    for (d in doubles) {
      out <- c(out, list(c(d, rep(fill, 8)), c(rep(fill, 8), d), c(d, d)))
    }
    for (q in 0:3) {
      b <- rep(fill, 16)
      b[q * 4 + 1:4] <- na_int
      out <- c(out, list(b))
    }
  }
  unique(out)
}

test_that("adversarial bit patterns round trip, are present, distinct and sorted as bytes", {
  bytes <- adversarial_bytes()
  text <- vapply(bytes, hex_text, "")
  u <- as_uuid(bytes)

  expect_identical(as.character(u), text)
  expect_identical(uuid_parse(u, as = "raw"), bytes)
  expect_identical(as_uuid(text), u)
  expect_false(any(is.na(u)))
  expect_false(anyDuplicated(u) > 0)
  expect_length(unique(u), length(bytes))
  expect_identical(vctrs::vec_match(u, u), seq_along(u))
  expect_identical(match(u, u), seq_along(u))
  # Canonical lower-case text in C order is byte order.
  by_bytes <- order(text, method = "radix")
  expect_identical(order(u), by_bytes)
  expect_identical(as.character(sort(u)), text[by_bytes])
  expect_identical(u[by_bytes][-1] > u[by_bytes][-length(u)], rep(TRUE, length(u) - 1L))
  # Stored as the canonical text itself.
  expect_identical(unclass(u), text)
})

test_that("canonical text becomes the vector as it is; other text, late in a long vector, is rewritten", {
  x <- uuid_v4(3000)  # distinct, and longer than a chunk of the native walk
  u <- as_uuid(x)
  expect_identical(unclass(u), x)
  expect_identical(uuid_format(u, "simple"), uuid_format(x, "simple"))
  expect_identical(order(u), order(x, method = "radix"))
  expect_identical(as_uuid(setNames(x, x)), u)
  expect_identical(as_uuid(u[1:2]), u[1:2])
  for (at in c(1L, 2999L)) {
    y <- x
    y[at] <- toupper(y[at])
    expect_identical(unclass(as_uuid(y)), x, label = paste("upper case at", at))
  }
})

test_that("sort, order, unique and duplicated follow the bytes over 1e5 UUIDs of every version", {
  # Drawn with replacement from every version, so that ties occur.
  pool <- c(uuid_v1(2e4), uuid_v4(2e4), uuid_v6(2e4), uuid_v7(2e4),
            uuid_v3(uuid_v4(1), as.character(1:1e4)), uuid_v5(uuid_v4(1), as.character(1:1e4)),
            uuid_v8(uuid_v4(1e4, as_raw = TRUE)), uuid_nil(), uuid_max())
  text <- sample(pool, 1e5, replace = TRUE)
  u <- as_uuid(text)

  by_bytes <- order(text, method = "radix")
  expect_identical(order(u), by_bytes)
  expect_identical(order(u, decreasing = TRUE), order(text, method = "radix", decreasing = TRUE))
  expect_identical(as.character(sort(u)), text[by_bytes])
  expect_identical(as.character(unique(u)), unique(text))
  expect_identical(duplicated(u), duplicated(text))
  expect_identical(vctrs::vec_match(u, unique(u)), match(text, unique(text)))
  expect_identical(xtfrm(u) == xtfrm(u)[1], text == text[1])
})

test_that("every accepted form gives the same vector", {
  skip_if_not_installed("blob")
  u <- as_uuid(c(ref, NA))
  forms <- list(
    c(ref, NA), c(toupper(ref), NA), c(gsub("-", "", ref), NA),
    c(paste0("{", ref, "}"), NA), c(paste0("urn:uuid:", ref), NA), factor(c(ref, NA)),
    list(ref_bytes, NULL), blob::as_blob(list(ref_bytes, NULL)), u
  )
  for (x in forms) expect_identical(as_uuid(x), u)
  m <- cbind(ref_bytes, rev(ref_bytes))
  expect_identical(as.character(as_uuid(m)), c(ref, hex_text(rev(ref_bytes))))
  expect_identical(as_uuid(ref_bytes), u[1])
  expect_identical(as_uuid(c(a = ref)), u[1])
  expect_identical(as_uuid(list(a = ref_bytes)), u[1])
  expect_identical(as_uuid(NA), u[2])
  expect_identical(as_uuid(character()), u[0])
  expect_identical(as_uuid(list()), u[0])
  expect_true(is_uuid(u))
  expect_false(is_uuid(ref))
})

test_that("bad input is an error that names `x` and what is wrong", {
  cases <- list(
    list(c(ref, "nope", "zz"), "^`x` must contain only UUID text, but elements 2 and 3 are not; the first is \"nope\"\\.$"),
    list(c(NA, paste0(" ", ref)), "but element 2 is not: \" 5d3f81c2"),
    list(list(ref_bytes, ref_bytes[1:4]), "^`x` must hold 16 bytes per UUID, but element 2 has 4 bytes\\.$"),
    list(list(NULL, ref), "^`x` must be a list of raw vectors and NULLs, but element 2 is \"5d3f81c2"),
    list(ref_bytes[-1], "^`x` must be a raw vector of length 16, not a raw vector of length 15\\.$"),
    list(matrix(raw(32), 8), "^`x` must be a raw matrix with 16 rows, one UUID per column, not a raw matrix with 8 rows\\.$"),
    list(1:3, "^`x` must be a character vector or UUID bytes .*, not an integer vector of length 3\\.$"),
    list(TRUE, "not TRUE\\.$"),
    list(data.frame(x = ref), "not a data frame\\.$")
  )
  for (case in cases) {
    err <- expect_error(as_uuid(case[[1]]), case[[2]], class = "morvi_error")
    expect_identical(err$call[[1]], quote(as_uuid))
  }
})

test_that("the vector behaves as a vector", {
  u <- as_uuid(c(ref, uuid_nil(), NA, uuid_max()))
  expect_length(u, 4)
  expect_identical(as.character(c(u[1], u[4])), c(ref, uuid_max()))
  expect_identical(u[[1]], u[1])
  expect_identical(as.character(rep(u[1:2], 2)), rep(c(ref, uuid_nil()), 2))
  expect_identical(is.na(u), c(FALSE, FALSE, TRUE, FALSE))
  expect_identical(u == u[1], c(TRUE, FALSE, NA, FALSE))
  expect_identical(u < u[1], c(FALSE, TRUE, NA, FALSE))
  expect_identical(format(u), c(ref, uuid_nil(), NA, uuid_max()))
  expect_output(print(u), "<uuid[4]>", fixed = TRUE)
  expect_output(print(u), paste0("[1] ", ref), fixed = TRUE)
  expect_error(u + 1)
})

test_that("text combines and compares as the UUID it spells, strictly", {
  u <- as_uuid(c(ref, uuid_nil(), NA))
  spellings <- c(toupper(ref), paste0("{", ref, "}"), paste0("urn:uuid:", ref), gsub("-", "", ref))
  for (text in spellings) {
    expect_identical(u == text, c(TRUE, FALSE, NA))
    expect_identical(text != u, c(FALSE, TRUE, NA))
    expect_identical(u > text, c(FALSE, FALSE, NA))
    expect_identical(c(u, text), c(u, u[1]))
    expect_identical(vctrs::vec_c(text, u[2]), u[1:2])
    expect_identical(vctrs::vec_in(c(text, uuid_max()), u), c(TRUE, FALSE))
    expect_identical(vctrs::vec_match(u, c(uuid_max(), text)), c(2L, NA, NA))
  }
  expect_identical(c(u[1], NA), u[c(1, 3)])
  err <- expect_error(u == c(ref, "nope", ref), class = "morvi_error")
  expect_match(conditionMessage(err), "^`e2` must contain only UUID text, but element 2 is not: \"nope\"\\.$")
  expect_error(c(u, ref, "zz"), "^Argument 3 must contain only UUID text, but element 1 is not: \"zz\"",
               class = "morvi_error")
  expect_error(vctrs::vec_in("nope", u), "must contain only UUID text", class = "morvi_error")
})

test_that("assignment parses, grows with NA past the end, and names the value at fault", {
  u <- as_uuid(c(ref, uuid_nil(), uuid_max()))
  cases <- list(
    list(i = 4, value = NA, want = c(ref, uuid_nil(), uuid_max(), NA)),
    list(i = 6, value = toupper(ref), want = c(ref, uuid_nil(), uuid_max(), NA, NA, ref)),
    list(i = 2, value = list(ref_bytes), want = c(ref, ref, uuid_max())),
    list(i = c(TRUE, FALSE, FALSE, TRUE), value = u[2], want = c(uuid_nil(), uuid_nil(), uuid_max(), uuid_nil())),
    list(i = -1, value = NA, want = c(ref, NA, NA))
  )
  for (case in cases) {
    v <- u
    v[case$i] <- case$value
    expect_identical(as.character(v), case$want)
  }
  v <- u
  v[[5]] <- ref
  expect_identical(as.character(v[4:5]), c(NA, ref))
  v[] <- uuid_max()
  expect_identical(as.character(v), rep(uuid_max(), 5))
  v <- u
  err <- expect_error(v[5:6] <- c(uuid_nil(), "bad"), class = "morvi_error")
  expect_match(conditionMessage(err), "^`value` must contain only UUID text, but element 2 is not: \"bad\"\\.$")
  expect_identical(v, u)
  expect_error(v[2] <- list(ref_bytes[1:3]), "^`value` must hold 16 bytes per UUID", class = "morvi_error")
})

test_that("data frames bind, split and grow rows with the column as with base vectors", {
  df <- data.frame(id = as_uuid(c(uuid_v7(19), NA)), v = rep(1:4, 5))
  expect_identical(rbind(df[1:10, ], df[11:20, ]), df)
  back <- do.call(rbind, split(df, df$v))
  expect_identical(back$id, df$id[order(df$v)])
  grown <- df
  grown[nrow(grown) + 1, ] <- list(toupper(ref), 9L)
  grown[nrow(grown) + 1, ] <- list(NA, 10L)
  expect_identical(dim(grown), c(22L, 2L))
  expect_identical(grown$id, c(df$id, as_uuid(c(ref, NA))))
  expect_error(grown[nrow(grown) + 1, ] <- list("bad", 1L), "`value` must contain only UUID text",
               class = "morvi_error")
})

test_that("sort and order place every UUID and NA as byte order says, in every combination", {
  # Ties and NAs among them, in no order.
  text <- sample(c(ref, ref, uuid_nil(), uuid_max(), uuid_v4(6), NA, uuid_v7(4), NA, uuid_max()))
  u <- as_uuid(text)
  for (decreasing in c(FALSE, TRUE)) {
    for (na.last in list(TRUE, FALSE, NA)) {
      want <- order(text, method = "radix", decreasing = decreasing, na.last = na.last)
      expect_identical(order(u, decreasing = decreasing, na.last = na.last), want)
      expect_identical(as.character(sort(u, decreasing = decreasing, na.last = na.last)),
                       sort(text, method = "radix", decreasing = decreasing, na.last = na.last))
    }
  }
  expect_identical(rank(u, na.last = "keep"), rank(text, na.last = "keep", ties.method = "average"))
  expect_identical(rank(xtfrm(u), na.last = "keep"), rank(u, na.last = "keep"))
  expect_identical(order(u, -seq_along(u)), order(text, -seq_along(u), method = "radix"))
  expect_identical(sort(u[0]), u[0])
  expect_error(sort(u, na.last = "yes"), "^`na.last` must be TRUE, FALSE or NA, not \"yes\"\\.$",
               class = "morvi_error")
  expect_error(sort(u, decreasing = NA), "^`decreasing` must be TRUE or FALSE, not NA\\.$", class = "morvi_error")
})

test_that("sort() and order() of long vectors follow the bytes through every radix pass", {
  # Key sets longer than the in-place limit of the radix sort (65,536) or
  # within it, each shuffled with NAs among them: version 7 timestamps (a
  # long shared prefix), a counter that crosses a power of two under one
  # prefix, ties of a few values, and random keys. The strings are read in
  # the order of their addresses, not the vector's: ties must still come out
  # in the vector's order, with one string (one address) throughout, and
  # with none at all.
  counter <- sprintf("018bcfe5-687b-7%03x-8%03x-%012x", (0x2f000 + 0:69999) %/% 4096,
                     (0x2f000 + 0:69999) %% 4096, 0:69999)
  sets <- list(v7 = uuid_v7(7e4), counter = counter, ties = sample(uuid_v4(3), 5e3, replace = TRUE),
               v4 = uuid_v4(2e4), one = rep(uuid_v4(1), 3000), none = character(0))
  for (name in names(sets)) {
    text <- sample(c(sets[[name]], rep(NA, 700)))
    u <- as_uuid(text)
    for (decreasing in c(FALSE, TRUE)) {
      for (na.last in list(TRUE, FALSE, NA)) {
        label <- paste(name, decreasing, na.last)
        want <- order(text, method = "radix", decreasing = decreasing, na.last = na.last)
        expect_identical(order(u, decreasing = decreasing, na.last = na.last), want, label = label)
        expect_identical(sort(u, decreasing = decreasing, na.last = na.last), u[want], label = label)
      }
    }
    # xtfrm(): dense ranks, equal UUIDs equal ranks, NA for NA.
    expect_identical(xtfrm(u), match(text, sort(unique(text), method = "radix")), label = name)
  }
})

test_that("sort() keeps names and attributes as a subset does, and refuses rewritten text", {
  u <- as_uuid(uuid_v4(2000))
  kept <- u
  named <- setNames(u, paste0("n", seq_along(u)))
  marked <- u
  attr(marked, "source") <- "db"
  by_bytes <- order(unclass(u), method = "radix")
  for (v in list(named, marked)) expect_identical(sort(v), v[by_bytes])
  expect_identical(names(sort(named, decreasing = TRUE)), names(named)[rev(by_bytes)])
  sorted <- sort(u)
  expect_identical(attributes(sorted), attributes(u))
  expect_identical(u, kept)
  # Rewritten text past the first chunk of the reader is refused by its position.
  bad <- u
  unclass_bad <- unclass(bad)
  unclass_bad[1500] <- toupper(unclass_bad[1500])
  bad <- structure(unclass_bad, class = class(u))
  expect_error(sort(bad), "element 1500 holds", class = "morvi_error")
  expect_error(order(bad), "element 1500 holds", class = "morvi_error")
  # Of several, the first in the vector is named, whichever string is read first.
  for (at in c(1990L, 40L, 1700L)) unclass_bad[at] <- toupper(unclass_bad[at])
  bad <- structure(unclass_bad, class = class(u))
  for (f in list(sort, order, xtfrm)) expect_error(f(bad), "element 40 holds", class = "morvi_error")
})

test_that("match() and %in% between two vectors give what they give on canonical text", {
  pool <- c(ref, uuid_nil(), uuid_max(), uuid_v4(5), NA)
  x_text <- sample(pool, 40, replace = TRUE)
  table_text <- sample(pool[-4], 25, replace = TRUE)
  x <- as_uuid(x_text)
  table <- as_uuid(table_text)
  expect_identical(match(x, table), match(x_text, table_text))
  expect_identical(match(x, x), match(x_text, x_text))
  expect_identical(match(x, table, nomatch = 0L), match(x_text, table_text, nomatch = 0L))
  expect_identical(x %in% table, x_text %in% table_text)
  expect_identical(match(x, table, incomparables = NA), match(x_text, table_text, incomparables = NA))
  expect_identical(match(x, table[0]), rep(NA_integer_, 40))
  expect_identical(match(table[0], x), integer())
  # One side text: the text is compared as it is spelled.
  expect_identical(match(x, table_text), match(x_text, table_text))
  expect_identical(match(toupper(ref), as_uuid(ref)), NA_integer_)
  # mtfrm() gives the canonical text, which base match() compares.
  expect_identical(as.vector(mtfrm(x)), x_text)
  # Over more than one chunk of input, with distinct values.
  big <- as_uuid(uuid_v4(3000))
  shuffled <- sample(big)
  expect_identical(match(big, shuffled), match(as.character(big), as.character(shuffled)))
})

test_that("the uuid package's UUID objects convert byte for byte", {
  skip_if_not_installed("uuid")
  text <- c(ref, uuid_max(), NA, uuid_nil())
  theirs <- uuid::as.UUID(text)
  expect_identical(as_uuid(theirs), as_uuid(text))
  expect_identical(as_uuid(theirs[0]), as_uuid(character()))
})

test_that("a column of a data frame, a tibble and a data.table", {
  skip_if_not_installed("tibble")
  skip_if_not_installed("data.table")
  u <- as_uuid(c(uuid_max(), ref, NA))
  df <- data.frame(id = u, n = 1:3)
  expect_identical(dim(df), c(3L, 2L))
  expect_identical(df[order(df$id), "n"], c(2L, 1L, 3L))
  expect_identical(df[2:3, ]$id, u[2:3])
  expect_identical(merge(df, data.frame(id = u[2], m = "x"))$n, 2L)
  expect_identical(c(summary(c(u, u[1]))), c(Length = 4L, Distinct = 3L, "NA's" = 1L))
  expect_match(summary(df)[, 1], "Distinct:3", fixed = TRUE, all = FALSE)

  tb <- tibble::tibble(id = u)
  expect_identical(pillar::type_sum(tb$id), "uuid")
  shown <- format(tb, width = 60)
  expect_match(shown[3], "^  <uuid> *$")
  expect_match(shown[5], paste0("^2 ", ref, " *$"))

  # Keyed on the vector, data.table orders as the bytes do and keeps the class.
  dt <- data.table::data.table(id = u, n = 1:3)
  data.table::setkey(dt, id)
  expect_identical(dt$n, c(3L, 2L, 1L))
  expect_identical(dt$id, sort(u, na.last = FALSE))
})

test_that("a database gets the vector as text or as bytes and gives it back", {
  skip_if_not_installed("RSQLite")
  skip_if_not_installed("blob")
  con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
  on.exit(DBI::dbDisconnect(con))
  u <- as_uuid(c(uuid_v7(3), NA))
  DBI::dbWriteTable(con, "t", data.frame(text = as.character(u),
                                         bytes = blob::as_blob(uuid_parse(u, as = "raw"))))
  back <- DBI::dbGetQuery(con, "SELECT text, bytes FROM t ORDER BY bytes")
  expect_identical(as_uuid(back$text), as_uuid(back$bytes))
  expect_identical(as_uuid(back$text), sort(u, na.last = FALSE))
})

test_that("generators give the vector with as = \"uuid\" and keep as_raw", {
  gens <- list(uuid_v1 = 1L, uuid_v4 = 4L, uuid_v6 = 6L, uuid_v7 = 7L)
  for (g in names(gens)) {
    f <- get(g, asNamespace("morvi"))
    u <- f(5, as = "uuid")
    expect_s3_class(u, "morvi_uuid")
    expect_length(u, 5)
    expect_identical(uuid_version(as.character(u)), rep(gens[[g]], 5))
    expect_length(f(0, as = "uuid"), 0)
    expect_true(is.character(f(2, as = "string")) && is.list(f(2, as = "raw")))
    expect_true(is.list(f(2, as_raw = TRUE)) && is.list(f(2, TRUE, as = "raw")))
    err <- expect_error(f(-1, as = "uuid"), "^`n` must be a single non-negative whole number, not -1\\.$",
                        class = "morvi_error")
    expect_identical(err$call[[1]], quote(f))
    expect_error(f(2, as_raw = TRUE, as = "uuid"),
                 "^`as_raw` must be FALSE when `as` is \"uuid\", not TRUE\\.$", class = "morvi_error")
    expect_error(f(2, as = "blob"), "^`as` must be one of \"string\", \"raw\", \"uuid\", not \"blob\"\\.$",
                 class = "morvi_error")
  }
  dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
  for (f in list(uuid_v3, uuid_v5)) {
    expect_identical(f(dns, c("a", NA, "b"), as = "uuid"), as_uuid(f(dns, c("a", NA, "b"))))
    expect_identical(f(dns, "a", as = "raw"), f(dns, "a", as_raw = TRUE))
    expect_identical(f(as_uuid(c(dns, NA)), "a"), f(c(dns, NA), "a"))
    expect_error(f(dns, "a", as_raw = NA, as = "uuid"), "^`as_raw` must be FALSE", class = "morvi_error")
  }
  expect_identical(uuid_v8(list(ref_bytes, NULL), as = "uuid"), as_uuid(uuid_v8(list(ref_bytes, NULL))))
  at <- as.POSIXct(c("2024-05-01 09:30:00.250", "2023-01-15 17:00:00"), tz = "UTC")
  expect_identical(uuid_timestamp(uuid_v7(time = at, as = "uuid")), at)
  expect_error(uuid_v7(time = at, as_raw = TRUE, as = "uuid"), "^`as_raw` must be FALSE", class = "morvi_error")
  expect_true(is.list(uuid_v7(time = at, as = "raw")))
  # Version 7 vectors made in one session sort by creation.
  u <- c(uuid_v7(1000, as = "uuid"), uuid_v7(1000, as = "uuid"))
  expect_identical(order(u), seq_along(u))
  expect_identical(as.character(uuid_nil(as = "uuid")), uuid_nil())
  expect_identical(uuid_max(as = "uuid"), as_uuid(uuid_max()))
  expect_identical(uuid_nil(as = "raw"), uuid_nil(as_raw = TRUE))
})

test_that("the inspectors and uuid_format answer for the vector as for its text and bytes", {
  text <- c(uuid_v1(2), uuid_v4(2), uuid_v6(2), uuid_v7(2), uuid_nil(), uuid_max(), NA)
  u <- as_uuid(text)
  bytes <- uuid_parse(text, as = "raw")
  for (f in list(uuid_validate, uuid_version, uuid_timestamp, function(x) uuid_parse(x, as = "raw"),
                 function(x) uuid_format(x, style = "braced", upper = TRUE))) {
    expect_identical(f(u), f(text))
    expect_identical(f(u), f(bytes))
  }
  expect_identical(uuid_parse(u[-11], as = "fields"), uuid_parse(text[-11], as = "fields"))
  expect_error(uuid_parse(u, as = "fields"), "^`x` must not contain NA, but element 11 is NA\\.$",
               class = "morvi_error")
})

test_that("an error in a method names the call the user wrote, not the method", {
  u <- as_uuid(uuid_v4(3))
  bad <- toupper(u)
  for (call in list(quote(sort(u, na.last = "x")), quote(sort(bad)), quote(as.character(bad)),
                    quote(format(bad)), quote(xtfrm(bad)))) {
    err <- tryCatch(eval(call), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_identical(conditionCall(err), call)
  }
})
