# The R side of tools/suites/83-node-clock-peers.sh.
#   Rscript node_clock.R write DIR   morvi's UUIDs of the cases that
#                                    node_clock_oracle.py cases DIR wrote
#   Rscript node_clock.R check DIR   morvi against the peers' files in DIR
# cases.txt holds "seconds ticks node clock_seq" per line: the time is
# seconds + ticks / 10^7 (ticks 0 to 9999999, 100 ns each), written in R as
# the decimal "seconds.ticks", which stands for exactly that tick. Every
# other file holds one value per line, in the order of cases.txt.
suppressMessages(library(morvi))
args <- commandArgs(TRUE)
dir <- args[[2]]
path <- function(name) file.path(dir, paste0(name, ".txt"))
put <- function(lines, name) writeLines(lines, path(name))
get <- function(name) readLines(path(name))
cases <- function() {
  fields <- strsplit(get("cases"), " ", fixed = TRUE)
  data.frame(seconds = vapply(fields, `[[`, "", 1L), ticks = vapply(fields, `[[`, "", 2L),
             node = vapply(fields, `[[`, "", 3L), clock_seq = as.integer(vapply(fields, `[[`, "", 4L)),
             stringsAsFactors = FALSE)
}
decimal <- function(k) paste0(k$seconds, ".", formatC(as.integer(k$ticks), width = 7, flag = "0"))
# The node as it is written in each case: bare, or in pairs joined by ":" or "-".
spelled_node <- function(node, i) {
  pairs <- substring(node, seq(1, 11, 2), seq(2, 12, 2))
  switch(i %% 3 + 1, node, paste(pairs, collapse = ":"), toupper(paste(pairs, collapse = "-")))
}

if (args[[1]] == "write") {
  k <- cases()
  n <- nrow(k)
  time <- as.numeric(decimal(k))
  nodes <- mapply(spelled_node, k$node, seq_len(n), USE.NAMES = FALSE)
  put(uuid_v1(time = time, node = nodes, clock_seq = k$clock_seq), "morvi_v1")
  put(uuid_v6(time = time, node = nodes, clock_seq = as.double(k$clock_seq)), "morvi_v6")
  cat("cases:", n, "times from", decimal(k)[[which.min(time)]], "to", decimal(k)[[which.max(time)]], "\n")
  quit(save = "no")
}

# check: each comparison is one test.
passed <- 0L
failed <- 0L
compare <- function(got, want, what) {
  bad <- which(got != want | is.na(got) != is.na(want))
  n <- length(want)
  ok <- length(got) == n && n > 0 && length(bad) == 0
  if (ok) passed <<- passed + 1L else failed <<- failed + 1L
  cat(if (ok) "ok  " else "FAIL", what,
      if (ok) sprintf("(%d values)", n)
      else sprintf("(%d of %d differ; first at %d: %s, expected %s)", length(bad), n, bad[1], got[bad[1]], want[bad[1]]),
      "\n")
}
k <- cases()
v1 <- get("morvi_v1")
v6 <- get("morvi_v6")
compare(get("python_v1"), v1, "Python uuid.uuid1(node, clock_seq) makes morvi's version 1")
compare(get("node_v1"), v1, "npm uuid v1({ node, clockseq, msecs, nsecs }) makes morvi's version 1")
compare(get("node_v6"), v6, "npm uuid v6({ node, clockseq, msecs, nsecs }) makes morvi's version 6")
compare(get("node_v6_to_v1"), v1, "npm uuid v6ToV1() of morvi's version 6 is morvi's version 1")
compare(get("node_v1_to_v6"), v6, "npm uuid v1ToV6() of morvi's version 1 is morvi's version 6")
compare(get("python_fields_v1"), get("cases"), "Python reads the time, node and clock sequence of morvi's version 1")
# morvi reads the peers' UUIDs: a time that stands for each one's tick, and
# its node and clock sequence.
for (peer in c("python_v1", "node_v1", "node_v6")) {
  theirs <- get(peer)
  make <- if (endsWith(peer, "v6")) uuid_v6 else uuid_v1
  compare(make(time = uuid_timestamp(theirs), node = k$node, clock_seq = k$clock_seq), theirs,
          paste("morvi reads the time of", peer))
  fields <- uuid_parse(theirs, as = "fields")
  compare(paste(fields$node, bitwAnd(strtoi(paste0(fields$clock_seq_hi_and_reserved, fields$clock_seq_low), 16L), 0x3fffL)),
          paste(k$node, k$clock_seq), paste("morvi reads the node and clock sequence of", peer))
}
# ULIDs of npm ulid(): their time whatever their version digit.
ulids <- strsplit(get("node_ulids"), " ", fixed = TRUE)
text <- vapply(ulids, `[[`, "", 1L)
# The millisecond to the unit: the seconds are within far less than a
# millisecond of it below 2^48 ms.
millis <- function(time) sprintf("%.0f", round(as.numeric(time) * 1000))
compare(millis(uuid_timestamp(text, from = "ulid")), vapply(ulids, `[[`, "", 2L),
        "uuid_timestamp(from = \"ulid\") is npm ulid decodeTime()")
compare(millis(uuid_timestamp(uuid_parse(text, as = "raw", from = "ulid"), from = "ulid")),
        vapply(ulids, `[[`, "", 2L), "uuid_timestamp(from = \"ulid\") of their bytes too")
cat("of", length(text), "ULIDs,", sum(is.na(uuid_timestamp(text, from = "crockford"))),
    "have no time when read as UUIDs\n")
cat(passed, failed, "\n", file = file.path(dir, "count"))
