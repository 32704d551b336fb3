# The cluster suite's driver (tools/suites/90-cluster.sh builds the hosts and
# the server and names them in MORVI_CLUSTER_*). It checks:
#   - the workers reach the server over TCP from their own hosts' addresses;
#   - every key the workers report is in the table exactly once: no key
#     conflict (the primary key would refuse a duplicate, and the keys made are
#     all distinct) and no key lost (the table holds exactly the keys made);
#   - version 7 keys sort by time across hosts: a key made after another, by
#     more than the skew measured between the hosts' clocks plus what the
#     layout resolves (the millisecond with the counter, 1/4096 ms with the
#     fraction), sorts after it;
#   - a worker killed in the middle of its batches leaves each batch whole or
#     absent, and the cluster carries on with a worker started in its place;
#   - uuid_v7_bounds() range queries return exactly the rows of their
#     milliseconds.
# Each check prints one line; the counts go to the file named by the first
# argument as "passed failed".
suppressPackageStartupMessages({
  library(parallel)
  library(DBI)
  library(RPostgreSQL)
  library(morvi)
})

count_file <- commandArgs(TRUE)[1]
setting <- function(name) Sys.getenv(paste0("MORVI_CLUSTER_", name))
n_hosts <- as.integer(setting("HOSTS"))
hosts <- paste0(setting("PREFIX"), "-h", seq_len(n_hosts))
host_ips <- paste0(setting("SUBNET"), ".", 10 + seq_len(n_hosts))
master <- setting("MASTER")
db <- list(host = master, port = 5432L, user = "morvi", password = setting("PASSWORD"),
           dbname = "postgres")
workers_per_host <- 2L
batch_size <- 100000L
batches_per_worker <- 5L
started <- Sys.time()

passed <- 0L
failed <- 0L
check <- function(what, ok, detail = "") {
  ok <- isTRUE(ok)
  if (ok) passed <<- passed + 1L else failed <<- failed + 1L
  cat(if (ok) "ok   " else "FAIL ", what, if (nzchar(detail)) paste0(": ", detail), "\n", sep = "")
  invisible(ok)
}
finish <- function() {
  cat(passed, failed, "\n", file = count_file)
  quit(save = "no", status = if (failed > 0L) 1L else 0L)
}

# The kinds of keys every worker makes; "fraction" where uuid_v7() has it.
kinds <- c("v7 counter", "v4")
if ("precision" %in% names(formals(uuid_v7))) kinds <- c("v7 counter", "v7 fraction", "v4")
v7_kinds <- grep("^v7", kinds, value = TRUE)
# What each kind's order resolves beyond the clocks' skew, in seconds.
resolution <- c("v7 counter" = 1e-3, "v7 fraction" = 1e-3 / 4096 + 1e-6)

# ---- worker code (shipped to the workers as closures of the global env) ----

worker_setup <- function(db, host, worker) {
  suppressPackageStartupMessages({
    library(DBI)
    library(RPostgreSQL)
    library(morvi)
  })
  con <<- dbConnect(PostgreSQL(), host = db$host, port = db$port, user = db$user,
                    password = db$password, dbname = db$dbname)
  me <<- list(host = host, worker = worker)
  list(pid = Sys.getpid(), client = dbGetQuery(con, "SELECT host(inet_client_addr()) AS a")$a)
}

make_keys <- function(kind, n) {
  switch(kind,
         "v7 counter" = uuid_v7(n),
         "v7 fraction" = uuid_v7(n, precision = "fraction"),
         "v4" = uuid_v4(n))
}

# One batch: the keys, made and inserted in one transaction. Returns the keys
# and when they were made.
insert_batch <- function(kind, n, batch) {
  t0 <- as.numeric(Sys.time())
  ids <- make_keys(kind, n)
  t1 <- as.numeric(Sys.time())
  rows <- data.frame(id = ids, host = me$host, worker = me$worker, kind = kind, batch = batch)
  dbBegin(con)
  written <- tryCatch(dbWriteTable(con, "keys", rows, append = TRUE, row.names = FALSE),
                      error = function(e) conditionMessage(e), warning = function(w) conditionMessage(w))
  if (isTRUE(written)) dbCommit(con) else dbRollback(con)
  list(ids = ids, t0 = t0, t1 = t1, kind = kind, host = me$host, worker = me$worker,
       batch = batch, written = written)
}

# Batches first, first + 1, ...: the kinds in turn.
run_batches <- function(kinds, n, batches, first = 1L) {
  lapply(seq_len(batches), function(b) {
    insert_batch(kinds[(b - 1L) %% length(kinds) + 1L], n, first + b - 1L)
  })
}

# Single keys with the time before and after each.
probe <- function(kind, n) {
  t0 <- t1 <- numeric(n)
  ids <- character(n)
  for (i in seq_len(n)) {
    t0[i] <- as.numeric(Sys.time())
    ids[i] <- make_keys(kind, 1L)
    t1[i] <- as.numeric(Sys.time())
  }
  data.frame(id = ids, t0 = t0, t1 = t1)
}

# ---- master ------------------------------------------------------------------

run <- function() {
  cat("hosts:", n_hosts, "namespaces,", paste(hosts, host_ips, sep = " = ", collapse = ", "), "\n")
  cat("workers:", workers_per_host, "per host; kinds:", paste(kinds, collapse = ", "), "\n")
  master_con <- dbConnect(PostgreSQL(), host = db$host, port = db$port, user = db$user,
                          password = db$password, dbname = db$dbname)
  dbExecute(master_con, paste("CREATE TABLE keys (id uuid PRIMARY KEY, host text NOT NULL,",
                              "worker integer NOT NULL, kind text NOT NULL, batch integer NOT NULL)"))
  nodes <- rep(hosts, each = workers_per_host)
  start_workers <- function(nodes) {
    makePSOCKcluster(nodes, master = master, rshcmd = setting("RSH"), homogeneous = TRUE,
                     setup_timeout = 600, timeout = 600)
  }
  cl <- start_workers(nodes)
  on.exit(try(stopCluster(cl), silent = TRUE))
  setup <- function(cl, nodes, ids) {
    clusterExport(cl, c("make_keys", "insert_batch", "run_batches", "probe"))
    clusterMap(cl, worker_setup, list(db), nodes, ids, SIMPLIFY = FALSE)
  }
  info <- setup(cl, nodes, seq_along(nodes))
  clients <- vapply(info, `[[`, "", "client")
  check("every worker reaches the server over TCP from its own host's address",
        identical(clients, rep(host_ips, each = workers_per_host)),
        paste(unique(clients), collapse = ", "))

  # The skew between each worker's clock and the master's: the offset at the
  # quickest of 30 round trips, give or take half that round trip.
  skew <- max(vapply(seq_along(cl), function(i) {
    trips <- t(vapply(1:30, function(k) {
      t0 <- as.numeric(Sys.time())
      tw <- clusterCall(cl[i], function() as.numeric(Sys.time()))[[1]]
      t1 <- as.numeric(Sys.time())
      c(offset = tw - (t0 + t1) / 2, half = (t1 - t0) / 2)
    }, c(offset = 0, half = 0)))
    best <- which.min(trips[, "half"])
    abs(trips[best, "offset"]) + trips[best, "half"]
  }, 0))
  cat(sprintf("measured skew between the hosts' clocks: at most %.1f us\n", skew * 1e6))

  # ---- the batches: every worker at once.
  t_batches <- system.time(made <- unlist(clusterCall(cl, run_batches, kinds, batch_size,
                                                      batches_per_worker), recursive = FALSE))
  written <- vapply(made, function(b) isTRUE(b$written), TRUE)
  conflicts <- sum(grepl("duplicate key", vapply(made, function(b) paste(b$written), ""), fixed = TRUE))
  ids <- unlist(lapply(made, `[[`, "ids"), use.names = FALSE)
  cat(sprintf("rows made: %d in %d batches of %d by %d workers on %d hosts, in %.1f s\n",
              length(ids), length(made), batch_size, length(cl), n_hosts, t_batches[["elapsed"]]))
  check("every batch's transaction committed", all(written),
        paste(unique(unlist(lapply(made[!written], `[[`, "written"))), collapse = "; "))
  check("at least 4e6 rows made", length(ids) >= 4e6, format(length(ids), big.mark = ","))
  check("no key made twice", anyDuplicated(ids) == 0L)
  back <- dbGetQuery(master_con, "SELECT id::text AS id FROM keys")$id
  lost <- length(setdiff(ids, back))
  extra <- length(setdiff(back, ids))
  cat(sprintf("rows in the table: %d; conflicts: %d; lost: %d; not made: %d\n",
              length(back), conflicts, lost, extra))
  check("the table holds exactly the keys made (no conflict, none lost)",
        conflicts == 0L && lost == 0L && extra == 0L && length(back) == length(ids))

  # ---- order by time across hosts.
  for (kind in v7_kinds) {
    tol <- skew + resolution[[kind]]
    mine <- made[vapply(made, function(b) identical(b$kind, kind), TRUE)]
    lo <- vapply(mine, function(b) min(b$ids), "")
    hi <- vapply(mine, function(b) max(b$ids), "")
    pairs <- 0L
    bad <- 0L
    for (a in seq_along(mine)) for (b in seq_along(mine)) {
      if (mine[[a]]$t1 + tol < mine[[b]]$t0) {
        pairs <- pairs + 1L
        if (!(hi[[a]] < lo[[b]])) bad <- bad + 1L
      }
    }
    check(sprintf("%s: batches made one after the other sort in that order across hosts", kind),
          pairs > 0L && bad == 0L, sprintf("%d ordered pairs, %d out of order", pairs, bad))
    probes <- do.call(rbind, clusterCall(cl, probe, kind, 2000L))
    probes <- probes[order(probes$id, method = "radix"), ]
    # A key sorted before a key made wholly earlier (by more than tol) is out of order.
    later_min_t1 <- rev(cummin(rev(c(probes$t1[-1], Inf))))
    out_of_order <- sum(later_min_t1 + tol < probes$t0)
    check(sprintf("%s: single keys from all hosts sort by time to within %.1f us", kind, tol * 1e6),
          out_of_order == 0L, sprintf("%d keys, %d out of order", nrow(probes), out_of_order))
    dbWriteTable(master_con, "keys", data.frame(id = probes$id, host = "probe", worker = 0L,
                                                kind = kind, batch = 0L),
                 append = TRUE, row.names = FALSE)
    ids <- c(ids, probes$id)
  }

  # ---- a worker killed in the middle of its batches.
  victim <- length(cl)
  small <- 20000L
  killed_host <- nodes[[victim]]
  killed_ip <- host_ips[[match(killed_host, hosts)]]
  count_of <- function(sql) dbGetQuery(master_con, sql)$n
  parallel:::sendCall(cl[[victim]], run_batches, list(kinds, small, 50L, 101L))
  # Killed once it has committed one batch, at a moment that varies. The
  # deadlines here only guard against a hang: minutes, which a working
  # cluster meets on any machine.
  deadline <- Sys.time() + 600
  while (Sys.time() < deadline &&
         count_of(sprintf("SELECT count(*) AS n FROM keys WHERE worker = %d AND batch > 100", victim)) == 0) {
    Sys.sleep(0.02)
  }
  Sys.sleep(runif(1, 0, 0.3))
  tools::pskill(info[[victim]]$pid, tools::SIGKILL)
  # The server notices the dropped connection and ends its transaction.
  deadline <- Sys.time() + 300
  while (Sys.time() < deadline &&
         count_of(sprintf(paste("SELECT count(*) AS n FROM pg_stat_activity WHERE client_addr = '%s'",
                                "AND state <> 'idle' AND pid <> pg_backend_pid()"), killed_ip)) > 0) {
    Sys.sleep(0.1)
  }
  per_batch <- dbGetQuery(master_con, sprintf(
    "SELECT batch, count(*) AS n FROM keys WHERE worker = %d AND batch > 100 GROUP BY batch", victim))
  committed <- nrow(per_batch)
  check("the killed worker's batches are each whole or absent",
        all(per_batch$n == small) && committed >= 1L && committed < 50L,
        sprintf("%d of 50 batches of %d rows committed whole, the rest absent", committed, small))
  killed_rows <- dbGetQuery(master_con, sprintf(
    "SELECT id::text AS id FROM keys WHERE worker = %d AND batch > 100", victim))$id
  ids <- c(ids, killed_rows)
  # A new worker in the dead one's place; the cluster carries on.
  close(cl[[victim]]$con)
  replacement <- start_workers(killed_host)
  cl[[victim]] <- replacement[[1]]
  info[victim] <- setup(cl[victim], killed_host, victim + 100L)
  after <- clusterCall(cl, insert_batch, "v7 counter", 1000L, 99L)
  check("the cluster carries on after the worker is replaced",
        all(vapply(after, function(b) isTRUE(b$written), TRUE)) &&
          identical(info[[victim]]$client, killed_ip),
        sprintf("%d workers committed a batch each", length(after)))
  ids <- c(ids, unlist(lapply(after, `[[`, "ids"), use.names = FALSE))
  total <- dbGetQuery(master_con, "SELECT count(*) AS n FROM keys")$n
  check("after the kill the table still holds exactly the keys made",
        total == length(ids) && anyDuplicated(ids) == 0L,
        sprintf("%d rows", total))

  # ---- time ranges.
  v7 <- ids[uuid_version(ids) == 7L]
  stamp <- as.numeric(uuid_timestamp(v7))
  picks <- sample(unique(stamp), 20)
  bounds <- uuid_v7_bounds(.POSIXct(picks, tz = "UTC"))
  exact <- vapply(seq_along(picks), function(i) {
    got <- dbGetQuery(master_con, "SELECT id::text AS id FROM keys WHERE id >= $1::uuid AND id <= $2::uuid",
                      list(bounds$lower[[i]], bounds$upper[[i]]))$id
    setequal(got, v7[stamp == picks[[i]]]) && length(got) == sum(stamp == picks[[i]])
  }, TRUE)
  check("uuid_v7_bounds() range queries return exactly the rows of their milliseconds",
        all(exact), sprintf("%d of %d milliseconds exact", sum(exact), length(exact)))
  dbDisconnect(master_con)
  invisible()
}

outcome <- tryCatch(run(), error = function(e) {
  check("the cluster run completed", FALSE, conditionMessage(e))
})
cat(sprintf("hosts: %d; wall time: %.1f s\n", n_hosts, as.numeric(Sys.time() - started, units = "secs")))
finish()
