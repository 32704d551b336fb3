# Version 7 keys in SQLite, through DBI and RSQLite: as TEXT and as BLOB.

# `n` version 7 UUIDs spread over several milliseconds, in generation order.
spread_v7 <- function(n, chunks = 8) {
  unlist(lapply(seq_len(chunks), function(i) {
    Sys.sleep(0.002)
    uuid_v7(n %/% chunks)
  }))
}

test_that("version 7 keys survive SQLite as TEXT and as BLOB, and sort there in generation order", {
  con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
  on.exit(DBI::dbDisconnect(con))
  ids <- spread_v7(4000)
  n <- length(ids)
  bytes <- uuid_parse(ids, as = "raw")
  DBI::dbExecute(con, "CREATE TABLE ids (k INTEGER, txt TEXT PRIMARY KEY, bin BLOB UNIQUE)")
  # Inserted in a shuffled order, so that ORDER BY has to do the sorting.
  shuffled <- sample(n)
  DBI::dbAppendTable(con, "ids", data.frame(k = shuffled, txt = ids[shuffled],
                                            bin = blob::as_blob(bytes[shuffled])))

  by_text <- DBI::dbGetQuery(con, "SELECT k, txt, bin FROM ids ORDER BY txt")
  expect_identical(by_text$k, seq_len(n))
  expect_identical(by_text$txt, ids)
  expect_s3_class(by_text$bin, "blob")
  expect_identical(unclass(by_text$bin), bytes, ignore_attr = TRUE)
  expect_identical(DBI::dbGetQuery(con, "SELECT k FROM ids ORDER BY bin")$k, seq_len(n))
  expect_identical(DBI::dbGetQuery(con, "SELECT typeof(txt) AS t, typeof(bin) AS b, length(bin) AS l
                                         FROM ids GROUP BY 1, 2, 3"),
                   data.frame(t = "text", b = "blob", l = 16L))

  # Keys looked up by either form, many at once through a vector parameter.
  wanted <- c(1L, 2L, n %/% 2L, n)
  expect_identical(DBI::dbGetQuery(con, "SELECT k FROM ids WHERE txt = ?", params = list(ids[wanted]))$k,
                   wanted)
  expect_identical(DBI::dbGetQuery(con, "SELECT k FROM ids WHERE bin = ?",
                                   params = list(blob::as_blob(bytes[wanted])))$k, wanted)
  # A repeated key is refused.
  expect_error(DBI::dbExecute(con, "INSERT INTO ids VALUES (0, ?, ?)",
                              params = list(ids[1], blob::as_blob(uuid_parse(uuid_v7(), as = "raw")))),
               "UNIQUE")
})

test_that("uuid_format() turns the blobs read back from SQLite into the same text", {
  con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
  on.exit(DBI::dbDisconnect(con))
  ids <- uuid_v7(1000)
  DBI::dbWriteTable(con, "ids", data.frame(txt = ids, bin = blob::as_blob(uuid_parse(ids, as = "raw"))))
  back <- DBI::dbGetQuery(con, "SELECT txt, bin FROM ids ORDER BY bin")
  expect_identical(uuid_format(back$bin), ids)
  expect_identical(uuid_format(back$bin, upper = TRUE), toupper(ids))
  # The inspectors read the blobs as they are.
  expect_identical(uuid_version(back$bin), rep(7L, length(ids)))
  # A NULL blob reads back as a NULL element, which formats as NA.
  DBI::dbExecute(con, "INSERT INTO ids VALUES (NULL, NULL)")
  with_null <- DBI::dbGetQuery(con, "SELECT bin FROM ids ORDER BY bin")$bin
  expect_identical(uuid_format(with_null), c(NA, ids))
})

test_that("a morvi_uuid column goes into SQLite as text, through every way DBI writes, and comes back", {
  skip_unless_exported("as_uuid")
  con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
  on.exit(DBI::dbDisconnect(con))
  u <- as_uuid(c(uuid_v7(3), NA, uuid_v4(2)))
  df <- data.frame(id = u, n = seq_along(u))
  back <- function(table) DBI::dbGetQuery(con, sprintf("SELECT id, n FROM %s ORDER BY n", table))
  rows <- list(
    dbWriteTable = function() DBI::dbWriteTable(con, "w", df),
    dbAppendTable = function() {
      DBI::dbExecute(con, "CREATE TABLE a (id TEXT, n INTEGER)")
      DBI::dbAppendTable(con, "a", df)
    },
    "params = list(u)" = function() {
      DBI::dbExecute(con, "CREATE TABLE p (id TEXT, n INTEGER)")
      DBI::dbExecute(con, "INSERT INTO p VALUES (?, ?)", params = list(u, df$n))
    }
  )
  tables <- c(dbWriteTable = "w", dbAppendTable = "a", "params = list(u)" = "p")
  for (way in names(rows)) {
    rows[[way]]()
    got <- back(tables[[way]])
    expect_identical(got$id, as.character(u), label = way)
    expect_identical(as_uuid(got$id), u, label = way)
  }
  # A parameter of the class finds its rows, as text does.
  expect_identical(DBI::dbGetQuery(con, "SELECT n FROM w WHERE id = ?", params = list(u[c(5, 1)]))$n,
                   c(5L, 1L))
})
