# Interrupting exported functions in the middle of long calls: each case runs
# in a child Rscript, which makes its input, reports that it is ready, and
# then makes the call under tryCatch(interrupt = ). The parent sends SIGINT a
# moment later and measures how long the child takes to reach its handler.

# The cases: setup code, and a call that takes many seconds at this size.
interrupt_cases <- function(n = 2e7) {
  text <- sprintf("x <- rep(uuid_v4(1e4), %.0f)", n / 1e4)
  long_text <- sprintf("x <- rep(uuid_v4(1e4), %.0f)", 4 * n / 1e4)
  list(
    uuid_v4 = list("", sprintf("uuid_v4(%.0f)", n)),
    uuid_v7 = list("", sprintf("uuid_v7(%.0f)", n)),
    uuid_v6 = list("", sprintf("uuid_v6(%.0f)", n)),
    uuid_v1 = list("", sprintf("uuid_v1(%.0f)", n)),
    uuid_v6_node_clock_seq = list("", sprintf("uuid_v6(%.0f, node = '0123456789ab', clock_seq = 1)", n)),
    uuid_v4_uuid = list("", sprintf("uuid_v4(%.0f, as = 'uuid')", n)),
    # The fastest walks: four times the input, so that they are still running.
    uuid_validate = list(long_text, "uuid_validate(x)"),
    uuid_version = list(long_text, "uuid_version(x)"),
    uuid_parse = list(text, "uuid_parse(x)"),
    uuid_parse_raw = list(text, "uuid_parse(x, as = 'raw')"),
    uuid_parse_fields = list(text, "uuid_parse(x, as = 'fields')"),
    uuid_format = list(sprintf("b <- rep(uuid_v4(1e4, as_raw = TRUE), %.0f)", n / 1e4), "uuid_format(b, 'braced')"),
    uuid_timestamp = list(sprintf("x <- rep(uuid_v1(1e4), %.0f)", n / 1e4), "uuid_timestamp(x)"),
    as_uuid = list(text, "as_uuid(x)"),
    uuid_v8 = list(text, "uuid_v8(x)"),
    uuid_v1_to_v6 = list(sprintf("x <- rep(uuid_v1(1e4), %.0f)", n / 1e4), "uuid_v1_to_v6(x)"),
    uuid_v6_to_v1 = list(sprintf("x <- rep(uuid_v6(1e4), %.0f)", n / 1e4), "uuid_v6_to_v1(x)"),
    uuid_v5 = list(sprintf("names <- rep(paste0('n', 1:1e4), %.0f)", n / 1e4), "uuid_v5(uuid_nil(), names)"),
    uuid_v3 = list(sprintf("names <- rep(paste0('n', 1:1e4), %.0f)", n / 1e4), "uuid_v3(uuid_nil(), names)"),
    uuid_v7_time = list(sprintf("times <- runif(%.0f, 0, 2e9)", n), "uuid_v7(time = times)"),
    uuid_v7_bounds = list(sprintf("times <- runif(%.0f, 0, 2e9)", n), "uuid_v7_bounds(times)"),
    uuid_typeid = list(text, "uuid_typeid(x, 'user')"),
    uuid_from_int64 = list(paste(text, "; h <- uuid_parse(x, as = 'int64')"), "uuid_from_int64(h$msb, h$lsb)"),
    sort = list(sprintf("u <- uuid_v4(%.0f, as = 'uuid')", n / 2), "sort(u)"),
    match = list(sprintf("u <- uuid_v4(%.0f, as = 'uuid')", n / 2), "match(u, rev(u))")
  )
}

# Runs one case; returns the seconds from SIGINT to the handler (NA when the
# interrupt was not seen within `patience` seconds), and how it ended.
interrupt_latency <- function(setup, call, delay = 1, patience = 60,
                              libs = paste(.libPaths(), collapse = .Platform$path.sep)) {
  script <- tempfile(fileext = ".R")
  ready <- tempfile()
  out <- tempfile()
  writeLines(c(
    "library(morvi)", setup,
    sprintf("writeLines('ready', %s)", deparse(ready)),
    sprintf("r <- tryCatch({ %s; 'finished' }, interrupt = function(i) 'interrupted')", call),
    "cat('done', r, sprintf('%.6f', as.numeric(Sys.time())), '\\n')"
  ), script)
  pid_file <- tempfile()
  system2("bash", c("-c", shQuote(sprintf("echo $$ > %s; exec %s --vanilla %s > %s 2>&1",
                                          pid_file, file.path(R.home("bin"), "Rscript"), script, out))),
          env = paste0("R_LIBS=", libs), wait = FALSE)
  deadline <- Sys.time() + 300
  while (!file.exists(ready) && Sys.time() < deadline) Sys.sleep(0.02)
  pid <- as.integer(readLines(pid_file))
  on.exit(tools::pskill(pid, tools::SIGKILL), add = TRUE)
  if (!file.exists(ready)) return(list(latency = NA_real_, outcome = "no start"))
  Sys.sleep(delay)
  signalled <- as.numeric(Sys.time())
  tools::pskill(pid, tools::SIGINT)
  done <- character()
  while (length(done) == 0L && as.numeric(Sys.time()) - signalled < patience) {
    Sys.sleep(0.005)
    done <- grep("^done ", readLines(out, warn = FALSE), value = TRUE)
  }
  if (length(done) == 0L) return(list(latency = NA_real_, outcome = "still running"))
  fields <- strsplit(done, " ", fixed = TRUE)[[1L]]
  list(latency = as.numeric(fields[[3L]]) - signalled, outcome = fields[[2L]])
}
