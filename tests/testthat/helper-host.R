# A game of turns between R sessions for the host's version 7 order. Each
# worker is an Rscript that waits on its own FIFO for the turn, makes one
# version 7 UUID with `scope` and sends its bytes back; the turn goes from
# worker to worker, one after the other, `turns` times, through this process,
# which makes no UUIDs itself. No one waits on time: each turn starts only
# once the key before it has come back. Returns the keys in turn order (a
# list of raw vectors) and the number of keys not above the one before.
# `env` is the workers' environment (for instance the fault shim's frozen
# clock).
host_ring <- function(workers, turns, scope, precision = "counter", env = character(), preload = FALSE) {
  dir <- tempfile("morvi-ring")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  cmd <- file.path(dir, paste0("cmd", seq_len(workers)))
  rep <- file.path(dir, paste0("rep", seq_len(workers)))
  if (system2("mkfifo", c(cmd, rep)) != 0) stop("mkfifo failed")
  code <- c(
    "args <- commandArgs(TRUE)",
    "cmd <- fifo(args[[1]], 'rb', blocking = TRUE)",
    "rep <- fifo(args[[2]], 'wb', blocking = TRUE)",
    "repeat {",
    "  turn <- readBin(cmd, 'raw', 1L)",
    "  if (length(turn) == 0L || turn == as.raw(0L)) break",
    "  writeBin(uuid_v7(1L, as_raw = TRUE, precision = args[[4]], scope = args[[3]])[[1L]], rep)",
    "  flush(rep)",
    "}")
  script <- file.path(dir, "worker.R")
  writeLines(c("library(morvi)", code), script)
  for (k in seq_len(workers)) {
    system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script, cmd[[k]], rep[[k]], scope, precision),
            stdout = file.path(dir, paste0("out", k)), stderr = file.path(dir, paste0("err", k)),
            env = child_env(preload, env), wait = FALSE)
  }
  # Opened in the workers' order, so that each open meets its worker's.
  cmds <- reps <- vector("list", workers)
  for (k in seq_len(workers)) {
    cmds[[k]] <- fifo(cmd[[k]], "wb", blocking = TRUE)
    reps[[k]] <- fifo(rep[[k]], "rb", blocking = TRUE)
  }
  on.exit({
    for (k in seq_len(workers)) {
      try(writeBin(as.raw(0L), cmds[[k]]), silent = TRUE)
      close(cmds[[k]])
      close(reps[[k]])
    }
  }, add = FALSE)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  keys <- vector("list", turns)
  for (t in seq_len(turns)) {
    k <- (t - 1L) %% workers + 1L
    writeBin(as.raw(1L), cmds[[k]])
    flush(cmds[[k]])
    key <- readBin(reps[[k]], "raw", 16L)
    if (length(key) != 16L) {
      stop("worker ", k, " stopped: ", paste(readLines(file.path(dir, paste0("err", k))), collapse = "\n"))
    }
    keys[[t]] <- key
  }
  list(keys = keys, faults = sum(!mapply(raw_above, keys[-1L], keys[-turns])))
}

# Whether the bytes `a` lie above the bytes `b` (of the same length).
raw_above <- function(a, b) {
  differ <- which(a != b)
  length(differ) > 0L && as.integer(a[[differ[[1L]]]]) > as.integer(b[[differ[[1L]]]])
}

# The name of the user's state file.
host_state_name <- function() paste0("morvi-v7-host.", system2("id", "-u", stdout = TRUE))
