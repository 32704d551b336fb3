#!/usr/bin/env Rscript
# Version 7 keys in SQLite as TEXT and as BLOB: the time to write and read a
# keyed table through DBI and RSQLite, the file's size, and the time to turn
# the blobs read back into text. Uses the installed morvi (R_LIBS); prints, and
# asserts nothing.
#
#   Rscript bench/interop.R [n]    n keys (default 1e6), 3 rounds, medians

for (pkg in c("morvi", "DBI", "RSQLite", "blob")) {
  if (!requireNamespace(pkg, quietly = TRUE)) stop("package '", pkg, "' is missing")
}
library(morvi)
args <- commandArgs(trailingOnly = TRUE)
n <- if (length(args)) as.integer(as.numeric(args[1])) else 1000000L
rounds <- 3L

elapsed <- function(expr) {
  gc()
  system.time(expr)[["elapsed"]]
}

one_round <- function(form) {
  file <- tempfile(fileext = ".sqlite")
  con <- DBI::dbConnect(RSQLite::SQLite(), file)
  on.exit({
    if (DBI::dbIsValid(con)) DBI::dbDisconnect(con)
    unlink(file)
  })
  ids <- uuid_v7(n, as_raw = form == "BLOB")
  keys <- data.frame(k = seq_len(n))
  keys$id <- if (form == "BLOB") blob::as_blob(ids) else ids
  DBI::dbExecute(con, sprintf("CREATE TABLE keys (id %s PRIMARY KEY, k INTEGER) WITHOUT ROWID", form))
  write <- elapsed(DBI::dbAppendTable(con, "keys", keys))
  read <- elapsed(back <- DBI::dbGetQuery(con, "SELECT id FROM keys ORDER BY id")$id)
  text <- if (form == "BLOB") elapsed(uuid_format(back)) else NA_real_
  DBI::dbDisconnect(con)
  c(write = write, read = read, format = text, size = file.size(file))
}

cat(sprintf("n = %s version 7 keys, primary key of a WITHOUT ROWID table; SQLite %s, RSQLite %s; medians of %d rounds\n\n",
            format(n, big.mark = ",", scientific = FALSE), RSQLite::rsqliteVersion()[["library"]],
            packageVersion("RSQLite"), rounds))
cat(sprintf("%-5s %12s %12s %18s %12s\n", "form", "append (s)", "read (s)", "uuid_format (s)", "file (MiB)"))
for (form in c("TEXT", "BLOB")) {
  runs <- vapply(seq_len(rounds), function(i) one_round(form), numeric(4))
  m <- apply(runs, 1, median)
  cat(sprintf("%-5s %12.2f %12.2f %18s %12.1f\n", form, m[["write"]], m[["read"]],
              if (is.na(m[["format"]])) "" else sprintf("%.3f", m[["format"]]), m[["size"]] / 2^20))
}
