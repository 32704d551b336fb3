# Shared by the interop tests. They run through the installed package against
# real components; tools/suites/80-interop.sh starts the PostgreSQL server and
# names its socket directory in MORVI_TEST_PGHOST.

# Skips the calling test, naming the function, while the installed morvi does
# not export one of the functions it needs.
skip_unless_exported <- function(...) {
  missing <- setdiff(c(...), getNamespaceExports("morvi"))
  if (length(missing) > 0) {
    skip(paste0("morvi does not export ", paste0(missing, "()", collapse = " or "), " yet"))
  }
}

# TRUE when the texts rise strictly in byte order (the order of the 16 bytes,
# whatever the session's collation).
strictly_increasing <- function(x) {
  anyDuplicated(x) == 0L && identical(order(x, method = "radix"), seq_along(x))
}

dns_namespace <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"

# One generator per version morvi makes: each takes n and gives n canonical
# texts; `needs` is the exported function it calls.
generators <- list(
  list(label = "version 1", needs = "uuid_v1", make = function(n) uuid_v1(n)),
  list(label = "version 3", needs = "uuid_v3",
       make = function(n) uuid_v3(dns_namespace, paste0("host", seq_len(n), ".example"))),
  list(label = "version 4", needs = "uuid_v4", make = function(n) uuid_v4(n)),
  list(label = "version 5", needs = "uuid_v5",
       make = function(n) uuid_v5(dns_namespace, paste0("host", seq_len(n), ".example"))),
  list(label = "version 6", needs = "uuid_v6", make = function(n) uuid_v6(n)),
  list(label = "version 7", needs = "uuid_v7", make = function(n) uuid_v7(n)),
  list(label = "version 8", needs = "uuid_v8", make = function(n) uuid_v8(uuid_v4(n, as_raw = TRUE))),
  list(label = "nil", needs = "uuid_nil", make = function(n) uuid_nil()),
  list(label = "max", needs = "uuid_max", make = function(n) uuid_max())
)

# A connection to the suite's PostgreSQL server, or a skip without one.
pg_connect <- function() {
  host <- Sys.getenv("MORVI_TEST_PGHOST")
  if (!nzchar(host)) skip("no PostgreSQL server: MORVI_TEST_PGHOST is not set (tools/suites/80-interop.sh sets it)")
  DBI::dbConnect(RPostgreSQL::PostgreSQL(), host = host, user = Sys.getenv("MORVI_TEST_PGUSER"),
                 dbname = "postgres")
}

# RPostgreSQL reads a uuid column as text, which is what these tests compare,
# and warns each time that it does not know the type; only that warning is muffled.
pg_query <- function(con, sql) {
  withCallingHandlers(DBI::dbGetQuery(con, sql), warning = function(w) {
    if (grepl("unrecognized PostgreSQL field type uuid", conditionMessage(w))) invokeRestart("muffleWarning")
  })
}
