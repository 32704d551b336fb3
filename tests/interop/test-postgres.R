# morvi's UUIDs in a PostgreSQL uuid column, through DBI with RPostgreSQL and
# through psql with COPY. tools/suites/80-interop.sh runs the server.

# Writes the texts `ids` with their positions `k` into a new table with a uuid
# column, through DBI, and returns its name, unique within the run. (RPostgreSQL
# makes no temporary tables: the caller drops it.)
pg_table <- local({
  made <- 0L
  function(con, prefix, ids) {
    made <<- made + 1L
    name <- paste0(prefix, "_", made)
    DBI::dbWriteTable(con, name, data.frame(k = seq_along(ids), id = ids),
                      field.types = c(k = "integer", id = "uuid"), row.names = FALSE)
    name
  }
})

# Runs psql on the test server with SQL on the command line and stdin from a file.
psql <- function(sql, input = "") {
  system2(Sys.getenv("MORVI_TEST_PSQL"),
          c("-h", shQuote(Sys.getenv("MORVI_TEST_PGHOST")), "-U", Sys.getenv("MORVI_TEST_PGUSER"),
            "-d", "postgres", "-v", "ON_ERROR_STOP=1", "-Atc", shQuote(sql)),
          stdin = input, stdout = TRUE, stderr = TRUE)
}

for (generator in generators) {
  test_that(paste(generator$label, "UUIDs go into a uuid column and come out as the same text"), {
    skip_unless_exported(generator$needs)
    con <- pg_connect()
    on.exit(DBI::dbDisconnect(con))
    ids <- generator$make(200)
    table <- pg_table(con, "every", ids)
    on.exit(DBI::dbExecute(con, paste("DROP TABLE", table)), add = TRUE, after = FALSE)
    back <- pg_query(con, sprintf("SELECT k, id, pg_typeof(id)::text AS type, id::text AS text FROM %s ORDER BY k",
                                  table))
    expect_identical(back$type, rep("uuid", length(ids)))
    expect_identical(back$text, ids)
    expect_identical(back$id, ids)
    # PostgreSQL's equality and byte order agree with morvi's values.
    expect_identical(pg_query(con, sprintf("SELECT count(DISTINCT id)::int AS n FROM %s", table))$n,
                     length(unique(ids)))
    expect_identical(pg_query(con, sprintf("SELECT k FROM %s ORDER BY id, k", table))$k,
                     order(ids, method = "radix"))
  })
}

test_that("PostgreSQL reads the text forms of uuid_format() in either case, all but the URN", {
  con <- pg_connect()
  on.exit(DBI::dbDisconnect(con))
  bytes <- uuid_v7(20, as_raw = TRUE)
  ids <- uuid_format(bytes)
  forms <- expand.grid(style = c("hyphenated", "simple", "braced"), upper = c(FALSE, TRUE),
                       stringsAsFactors = FALSE)
  texts <- unlist(Map(function(style, upper) uuid_format(bytes, style = style, upper = upper),
                      forms$style, forms$upper))
  DBI::dbWriteTable(con, "forms", data.frame(text = texts), row.names = FALSE)
  on.exit(DBI::dbExecute(con, "DROP TABLE forms"), add = TRUE, after = FALSE)
  expect_identical(pg_query(con, "SELECT text::uuid::text AS id FROM forms")$id, rep(ids, nrow(forms)))
  # PostgreSQL has no URN form: it refuses the text rather than misreading it.
  refused <- suppressWarnings(psql(sprintf("SELECT '%s'::uuid", uuid_format(bytes[[1]], style = "urn"))))
  expect_identical(attr(refused, "status"), 1L)
  expect_match(paste(refused, collapse = "\n"), "invalid input syntax for type uuid")
})

test_that("a bulk load through psql COPY keeps version 7 generation order under ORDER BY", {
  con <- pg_connect()
  on.exit(DBI::dbDisconnect(con))
  DBI::dbExecute(con, "CREATE TABLE bulk (k integer, id uuid PRIMARY KEY)")
  on.exit(DBI::dbExecute(con, "DROP TABLE bulk"), add = TRUE, after = FALSE)
  n <- 100000L
  ids <- uuid_v7(n)
  file <- tempfile(fileext = ".csv")
  on.exit(unlink(file), add = TRUE)
  shuffled <- sample(n)
  writeLines(paste(shuffled, ids[shuffled], sep = ","), file)
  expect_identical(psql("COPY bulk (k, id) FROM STDIN (FORMAT csv)", input = file), paste("COPY", n))
  expect_identical(pg_query(con, "SELECT k FROM bulk ORDER BY id")$k, seq_len(n))
  expect_identical(pg_query(con, "SELECT id FROM bulk ORDER BY id")$id, ids)
  # The primary key refuses a second copy of a value that is already there.
  dup <- tempfile(fileext = ".csv")
  on.exit(unlink(dup), add = TRUE)
  writeLines(paste(0, ids[n %/% 2], sep = ","), dup)
  expect_match(paste(suppressWarnings(psql("COPY bulk (k, id) FROM STDIN (FORMAT csv)", input = dup)),
                     collapse = "\n"), "duplicate key value")
})

test_that("a uuid_v7_bounds() range query returns exactly the version 7 rows of those milliseconds", {
  skip_unless_exported("uuid_v7_bounds")
  con <- pg_connect()
  on.exit(DBI::dbDisconnect(con))
  # Bursts in distinct milliseconds, so that rows sit right beside each bound.
  ids <- unlist(lapply(1:12, function(i) {
    Sys.sleep(0.003)
    uuid_v7(50)
  }))
  table <- pg_table(con, "timed", ids)
  on.exit(DBI::dbExecute(con, paste("DROP TABLE", table)), add = TRUE, after = FALSE)
  made <- round(as.numeric(uuid_timestamp(ids)) * 1000)
  ms <- unique(made)
  expect_gte(length(ms), 6)
  from <- ms[3]
  to <- ms[length(ms) - 2]
  # The times as a user has them: decoded from two of the keys.
  bounds <- uuid_v7_bounds(uuid_timestamp(ids[match(c(from, to), made)]))
  got <- DBI::dbGetQuery(con, sprintf("SELECT k FROM %s WHERE id BETWEEN '%s' AND '%s' ORDER BY k",
                                      table, bounds$lower[1], bounds$upper[2]))$k
  expect_identical(got, which(made >= from & made <= to))
  # Half open: from the first UUID of one millisecond up to the first of another.
  got <- DBI::dbGetQuery(con, sprintf("SELECT k FROM %s WHERE id >= '%s' AND id < '%s' ORDER BY k",
                                      table, bounds$lower[1], bounds$lower[2]))$k
  expect_identical(got, which(made >= from & made < to))
  # The rows just outside the range are there and are left out.
  expect_true(any(made < from) && any(made > to))
})

test_that("a morvi_uuid vector goes into a uuid column as text, sorts there as its bytes and comes back", {
  skip_unless_exported("as_uuid")
  con <- pg_connect()
  on.exit(DBI::dbDisconnect(con))
  # Halves that are R's NA_real_ and NaN bit patterns, nil and max, and every version.
  odd <- as_uuid(list(c(writeBin(NA_real_, raw(), endian = "big"), raw(8)),
                      c(raw(8), writeBin(NaN, raw(), endian = "big")), raw(16), as.raw(rep(255, 16))))
  u <- c(odd, as_uuid(unlist(lapply(generators, function(g) g$make(20)))))
  u <- u[sample(length(u))]
  table <- pg_table(con, "vector", as.character(u))
  on.exit(DBI::dbExecute(con, paste("DROP TABLE", table)), add = TRUE, after = FALSE)
  back <- pg_query(con, sprintf("SELECT k, id::text AS text FROM %s ORDER BY id, k", table))
  expect_identical(back$k, order(u))
  expect_identical(as_uuid(back$text), sort(u))
  expect_identical(pg_query(con, sprintf("SELECT count(DISTINCT id)::int AS n FROM %s", table))$n,
                   length(unique(u)))
})

test_that("a morvi_uuid column goes into a uuid column through dbWriteTable, appending and params", {
  skip_unless_exported("as_uuid")
  con <- pg_connect()
  on.exit(DBI::dbDisconnect(con))
  u <- as_uuid(c(uuid_v7(3), NA, uuid_v4(2)))
  df <- data.frame(k = seq_along(u), id = u)
  name <- function(way) paste0("col_", way, "_", Sys.getpid())
  written <- name("written")
  appended <- name("appended")
  bound <- name("bound")
  on.exit(for (t in c(written, appended, bound)) DBI::dbExecute(con, paste("DROP TABLE IF EXISTS", t)),
          add = TRUE, after = FALSE)
  DBI::dbWriteTable(con, written, df, field.types = c(k = "integer", id = "uuid"), row.names = FALSE)
  DBI::dbExecute(con, sprintf("CREATE TABLE %s (k integer, id uuid)", appended))
  # RPostgreSQL 0.7 takes no `?` placeholders, which DBI's dbAppendTable()
  # writes: it fails for the class exactly as for its text. Rows are appended
  # through dbWriteTable().
  failure <- function(id) tryCatch(DBI::dbAppendTable(con, appended, data.frame(k = 1L, id = id)),
                                   error = conditionMessage)
  expect_identical(failure(u[1]), failure(as.character(u[1])))
  DBI::dbWriteTable(con, appended, df, append = TRUE, row.names = FALSE)
  DBI::dbExecute(con, sprintf("CREATE TABLE %s (k integer, id uuid)", bound))
  # RPostgreSQL binds a parameter as its text, NA as "NA", which the uuid
  # type refuses, for the class as for plain text: the missing row is left out.
  insert <- sprintf("INSERT INTO %s VALUES ($1, $2)", bound)
  na_failure <- function(id) tryCatch(DBI::dbExecute(con, insert, params = list(0L, id)), error = conditionMessage)
  expect_identical(na_failure(u[4]), na_failure(NA_character_))
  present <- which(!is.na(u))
  for (i in present) DBI::dbExecute(con, insert, params = list(i, u[i]))
  for (table in c(written, appended, bound)) {
    got <- pg_query(con, sprintf("SELECT k, id::text AS id FROM %s ORDER BY k", table))
    expect_identical(as_uuid(got$id), if (table == bound) u[present] else u, label = table)
    # PostgreSQL compares its uuid values as the bytes, as sort() does.
    expect_identical(pg_query(con, sprintf("SELECT k FROM %s WHERE id IS NOT NULL ORDER BY id", table))$k,
                     order(u, na.last = NA), label = table)
  }
})
