# Version 7 keys of PostgreSQL's own uuidv7() (PostgreSQL 19 in the process,
# from the npm package @electric-sql/pglite, installed into a temporary folder
# for this run) beside morvi's with precision = "fraction": morvi reads their
# sub-millisecond fraction, and keys of both kinds in one table sort by time.

# Runs the ES module `script` with node where pglite is installed; returns its
# standard output lines. Installs pglite once per session, printing its version.
pglite_run <- local({
  dir <- NULL
  function(script) {
    if (is.null(dir)) {
      if (!nzchar(Sys.which("node")) || !nzchar(Sys.which("npm"))) skip("node and npm are not installed")
      where <- tempfile("morvi-pglite")
      dir.create(where)
      log <- suppressWarnings(system2("npm", c("install", "--prefix", shQuote(where), "--no-audit", "--no-fund",
                                               "--silent", "@electric-sql/pglite"), stdout = TRUE, stderr = TRUE))
      manifest <- file.path(where, "node_modules", "@electric-sql", "pglite", "package.json")
      if (!file.exists(manifest)) skip(paste("could not install @electric-sql/pglite:", paste(log, collapse = " ")))
      cat("\n@electric-sql/pglite", jsonlite_free_version(manifest), "\n")
      dir <<- where
    }
    file <- file.path(dir, paste0("run-", basename(tempfile()), ".mjs"))
    writeLines(c("import { PGlite } from '@electric-sql/pglite';", "const db = new PGlite();", script), file)
    out <- system2("node", shQuote(file), stdout = TRUE, stderr = TRUE)
    if (!is.null(attr(out, "status"))) stop("node failed: ", paste(out, collapse = "\n"))
    out
  }
})

# The "version" field of a package.json, without a JSON parser.
jsonlite_free_version <- function(manifest) {
  line <- grep('^\\s*"version"\\s*:', readLines(manifest, warn = FALSE), value = TRUE)[1]
  sub('^\\s*"version"\\s*:\\s*"([^"]+)".*$', "\\1", line)
}

test_that("morvi reads the millisecond and the fraction of PostgreSQL's uuidv7() keys", {
  skip_unless_exported("uuid_v7", "uuid_timestamp")
  out <- pglite_run(c(
    "const r = await db.query(`SELECT u::text AS u, (extract(epoch FROM uuid_extract_timestamp(u)) * 1000)::bigint::text AS ms",
    "  FROM (SELECT uuidv7() AS u FROM generate_series(1, 50)) AS keys`);",
    "for (const row of r.rows) console.log(row.u + ' ' + row.ms);"))
  keys <- sub(" .*", "", out)
  ms <- as.numeric(sub(".* ", "", out))
  expect_identical(uuid_version(keys), rep(7L, 50))
  expect_identical(as.numeric(uuid_timestamp(keys)) * 1000, ms)
  fine <- as.numeric(uuid_timestamp(keys, precision = "fraction"))
  # Keys of one session rise, and so do their millisecond and fraction,
  # compared exactly as the 15 hex digits; the times morvi reads from them
  # never fall (two fractions 244 ns apart may round to neighbouring or, past
  # 2038, equal doubles), each within its millisecond.
  expect_true(strictly_increasing(keys))
  expect_true(strictly_increasing(paste0(substr(keys, 1, 8), substr(keys, 10, 13), substr(keys, 16, 18))))
  expect_false(is.unsorted(fine))
  expect_true(all(fine * 1000 >= ms & fine * 1000 < ms + 1))
})

test_that("keys of PostgreSQL and of morvi in one table sort by time", {
  skip_unless_exported("uuid_v7", "uuid_timestamp")
  pg <- pglite_run(c(
    "const r = await db.query('SELECT uuidv7()::text AS u, pg_sleep(0.002) FROM generate_series(1, 20)');",
    "for (const row of r.rows) console.log(row.u);"))
  # A morvi key half a millisecond after each PostgreSQL key's time, before
  # the next one. (Doubles near the present lie about one step of 1/4096 ms
  # apart, so given times resolve no finer.)
  after <- as.numeric(uuid_timestamp(pg, precision = "fraction")) + 0.0005
  ours <- uuid_v7(time = after, precision = "fraction")
  rows <- c(paste0("('", pg, "', 'pg', ", 2 * seq_along(pg) - 1, ")"),
            paste0("('", ours, "', 'morvi', ", 2 * seq_along(ours), ")"))
  sorted <- pglite_run(c(
    "await db.exec('CREATE TABLE t (id uuid PRIMARY KEY, source text, made int)');",
    sprintf("await db.exec(`INSERT INTO t VALUES %s`);", paste(rows, collapse = ", ")),
    "const r = await db.query('SELECT made FROM t ORDER BY id');",
    "console.log(r.rows.map(x => x.made).join(' '));"))
  expect_identical(as.integer(strsplit(sorted, " ")[[1]]), seq_len(40))
})
