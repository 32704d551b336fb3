# The recipes of ?as_uuid, run as written there against real components: the
# database recipes against SQLite and the suite's PostgreSQL, the data-frame
# ones through dplyr, jsonlite and data.table. Each reads back what it wrote.

recipe_frame <- function() {
  data.frame(id = c(uuid_v7(5, as = "uuid"), as_uuid(c(uuid_nil(), NA))), n = 1:7)
}

test_that("the SQLite recipes store text and BLOBs and read back the same vector", {
  skip_unless_exported("as_uuid")
  con <- DBI::dbConnect(RSQLite::SQLite(), ":memory:")
  on.exit(DBI::dbDisconnect(con))
  df <- recipe_frame()
  DBI::dbWriteTable(con, "t", transform(df, id = as.character(id)))
  DBI::dbWriteTable(con, "b", transform(df, id = blob::as_blob(uuid_parse(id, as = "raw"))))
  expect_identical(DBI::dbGetQuery(con, "SELECT typeof(id) AS t FROM b WHERE id IS NOT NULL LIMIT 1")$t, "blob")
  for (table in c("t", "b")) {
    back <- DBI::dbReadTable(con, table)
    back$id <- as_uuid(back$id)
    expect_identical(back, df, label = table)
  }
})

test_that("the PostgreSQL recipe stores text in a uuid column and reads back the same vector", {
  skip_unless_exported("as_uuid")
  con <- pg_connect()
  on.exit(DBI::dbDisconnect(con))
  df <- recipe_frame()
  name <- paste0("recipe_", Sys.getpid())
  DBI::dbWriteTable(con, name, transform(df, id = as.character(id)),
                    field.types = c(id = "uuid", n = "integer"), row.names = FALSE)
  on.exit(DBI::dbExecute(con, paste("DROP TABLE", name)), add = TRUE, after = FALSE)
  expect_identical(pg_query(con, sprintf("SELECT pg_typeof(id)::text AS t FROM %s LIMIT 1", name))$t, "uuid")
  back <- pg_query(con, sprintf("SELECT * FROM %s ORDER BY n", name))
  back$id <- as_uuid(back$id)
  expect_identical(back, df)
  # RPostgreSQL writes the vector itself as its text.
  direct <- paste0(name, "_direct")
  DBI::dbWriteTable(con, direct, df, row.names = FALSE)
  on.exit(DBI::dbExecute(con, paste("DROP TABLE", direct)), add = TRUE, after = FALSE)
  back <- pg_query(con, sprintf("SELECT * FROM %s ORDER BY n", direct))
  expect_identical(back$id, as.character(df$id))
})

test_that("dplyr filters and joins between the vector and text keys compare UUIDs", {
  skip_if_not_installed("dplyr")
  df <- recipe_frame()
  text <- as.character(df$id)
  spelled <- c(toupper(text[1:3]), paste0("{", text[4], "}"), NA)
  picked <- dplyr::filter(df, id == toupper(text[2]))
  expect_identical(picked$n, 2L)
  keys <- data.frame(id = spelled, tag = letters[1:5])
  joined <- dplyr::left_join(df, keys, by = "id")
  expect_s3_class(joined$id, "morvi_uuid")
  expect_identical(joined$tag, c(letters[1:4], NA, NA, "e"))
  expect_identical(dplyr::semi_join(df, keys, by = "id")$n, c(1:4, 7L))
  expect_identical(dplyr::left_join(keys, df, by = "id")$n, c(1:4, 7L))
  expect_error(dplyr::filter(df, id == "not a uuid"), "must contain only UUID text")
})

test_that("jsonlite and data.table get the canonical text, and give it back", {
  skip_if_not_installed("jsonlite")
  df <- recipe_frame()
  json <- jsonlite::toJSON(transform(df, id = as.character(id)))
  expect_identical(as_uuid(jsonlite::fromJSON(json)$id), df$id)
  expect_match(as.character(jsonlite::toJSON(as.character(df$id[1]))), as.character(df$id[1]), fixed = TRUE)
  file <- tempfile(fileext = ".csv")
  on.exit(unlink(file))
  data.table::fwrite(transform(df, id = as.character(id)), file)
  back <- data.table::fread(file, na.strings = "")
  expect_identical(as_uuid(back$id), df$id)
  dt <- data.table::data.table(id = as.character(df$id), n = df$n)
  data.table::setkey(dt, id)
  expect_identical(as_uuid(dt$id), sort(df$id, na.last = FALSE))
})
