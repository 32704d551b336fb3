# A version 7 key column in a data.frame, a tibble and a data.table: sorted,
# joined and grouped with each one's own verbs; raw bytes as a list column.
# The data.table verbs need the tests to run as user code does, from the
# global environment (tools/suites/80-interop.sh runs them so).

frame_kinds <- list(
  list(kind = "data.frame", class = "data.frame",
       make = function(...) data.frame(..., stringsAsFactors = FALSE),
       sort = function(x) x[order(x$id), , drop = FALSE],
       join = function(x, y) merge(x, y, by = "id"),
       count = function(x) {
         counts <- as.data.frame(table(id = x$id), stringsAsFactors = FALSE, responseName = "n")
         counts$n <- as.integer(counts$n)
         counts
       }),
  list(kind = "tibble", class = "tbl_df",
       make = function(...) tibble::tibble(...),
       sort = function(x) x[order(x$id), ],
       join = function(x, y) tibble::as_tibble(merge(x, y, by = "id")),
       count = function(x) tibble::tibble(id = sort(unique(x$id)),
                                          n = as.vector(tapply(x$id, x$id, length), "integer"))),
  list(kind = "data.table", class = "data.table",
       make = function(...) data.table::data.table(...),
       sort = function(x) data.table::setorder(data.table::copy(x), id),
       join = function(x, y) x[y, on = "id", nomatch = NULL],
       count = function(x) x[, list(n = .N), keyby = id])
)

# 600 version 7 keys over several milliseconds, in generation order.
ids <- unlist(lapply(1:6, function(i) {
  Sys.sleep(0.002)
  uuid_v7(100)
}))

for (frame in frame_kinds) {
  test_that(paste("a version 7 key column in a", frame$kind, "sorts into generation order, joins and groups"), {
    n <- length(ids)
    shuffled <- sample(n)
    keys <- frame$make(id = ids[shuffled], k = shuffled)
    expect_s3_class(keys, frame$class)

    sorted <- frame$sort(keys)
    expect_identical(sorted$id, ids)
    expect_identical(sorted$k, seq_len(n))

    # Events on a third of the keys, key i seen (i %% 3 + 1) times.
    chosen <- seq(1L, n, by = 3L)
    times <- chosen %% 3L + 1L
    events <- frame$make(id = rep(ids[chosen], times), amount = seq_len(sum(times)))
    joined <- frame$join(keys, events)
    expect_s3_class(joined, frame$class)
    expect_identical(nrow(joined), sum(times))
    expect_identical(joined$k, match(joined$id, ids))
    expect_setequal(joined$amount, events$amount)

    counts <- frame$count(events)
    expect_identical(counts$id, ids[chosen])
    expect_identical(counts$n, times)
  })
}

for (frame in frame_kinds) {
  test_that(paste("raw UUIDs are a list column of a", frame$kind, "and stay with their rows"), {
    n <- length(ids)
    keys <- frame$make(k = seq_len(n), id = ids)
    keys$bin <- uuid_parse(ids, as = "raw")
    expect_identical(dim(keys), c(n, 3L))
    expect_type(keys$bin, "list")
    picked <- keys[rev(seq(2, n, by = 7)), ]
    expect_identical(picked$bin, uuid_parse(picked$id, as = "raw"))
    expect_identical(uuid_format(picked$bin), picked$id)
  })
}

test_that("a morvi_uuid column sorts, joins and groups in a data.frame and a tibble", {
  skip_unless_exported("as_uuid")
  n <- length(ids)
  for (make in list(data.frame, tibble::tibble)) {
    shuffled <- sample(n)
    keys <- make(id = as_uuid(ids[shuffled]), k = shuffled)
    sorted <- keys[order(keys$id), ]
    expect_identical(as.character(sorted$id), ids)
    expect_identical(sorted$k, seq_len(n))
    chosen <- c(1L, 2L, n)
    events <- make(id = as_uuid(ids[rep(chosen, 3:1)]), amount = 1:6)
    joined <- merge(keys, events, by = "id")
    expect_identical(sort(joined$k), rep(chosen, 3:1))
    expect_identical(as.vector(table(as.character(events$id))[ids[chosen]]), 3:1)
  }
})
