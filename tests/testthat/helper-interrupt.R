# Interrupting exported functions in the middle of long calls. A child
# Rscript loads the poll hook (shims/poll_hook.c), which sends the process
# SIGINT from inside the call: at the `at`-th interrupt poll made while
# morvi's code is on the stack. Whether the call is still running when the
# signal comes then depends on no machine's speed or load; how long a real
# Ctrl-C takes to be answered is bench/interrupt.R's figure.

# The cases: setup code, and a call whose work grows with `n` (many seconds
# at the default size, which bench/interrupt.R uses).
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
    # The fastest walks take four times the input, so that in the benchmark
    # they still run when its signal comes, a second into the call.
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
    # match() of the vector is base R's own over its text, which polls no
    # more than it does for a character vector.
    order = list(sprintf("u <- uuid_v4(%.0f, as = 'uuid')", n / 2), "order(u)")
  )
}

# The path of the built poll hook, for a child to dyn.load.
poll_hook_path <- function() shim_dll("poll_hook")[["path"]]

# Code for a child that has loaded the hook from `path`: arm_hook(action, at,
# arg, patience) arms it (see the shim), hook_state() gives c(polls, fired).
poll_hook_code <- function(path = poll_hook_path()) {
  c(sprintf("hook <- dyn.load(%s)", deparse(path)),
    "arm_hook <- function(action, at = 1L, arg = NULL, patience = 0)",
    "  invisible(.Call(getNativeSymbolInfo('poll_hook_arm', hook), action, as.integer(at), arg, as.double(patience)))",
    "hook_state <- function() .Call(getNativeSymbolInfo('poll_hook_state', hook))")
}

# Runs every case in one child Rscript. The child first makes each call with
# the hook only counting the polls inside it (P), then makes it again under
# tryCatch(interrupt = ) with the hook sending SIGINT at the third poll and
# at the polls a quarter, half, three quarters of the way and last, so that
# every phase of the call meets an interrupt; after each interrupt it makes
# one more UUID, which needs the host lock free. A call that makes too few
# polls to spread them, or that ends before its poll comes (the count can
# vary with the random input), runs again on the input of the next size;
# only at the last size does "finished" stand. Returns, per case, the size,
# P, and the outcome at each chosen poll ("interrupted", "finished", "lock
# held", or an error's message). The ceiling only guards against a hang (the
# table takes seconds): a child stopped by it names the case and poll it was
# on.
interrupt_inside <- function(names, sizes = c(3e5, 3e6), ceiling = 600) {
  plan <- lapply(sizes, function(n) interrupt_cases(n)[names])
  plan_file <- tempfile(fileext = ".rds")
  result <- tempfile(fileext = ".rds")
  progress <- tempfile()
  saveRDS(list(plan = plan, sizes = sizes, names = names), plan_file)
  script <- tempfile(fileext = ".R")
  writeLines(c(
    "library(morvi)", poll_hook_code(),
    sprintf("p <- readRDS(%s)", deparse(plan_file)),
    sprintf("progress <- file(%s, 'w')", deparse(progress)),
    "attempt <- function(call, env, at) {",
    "  arm_hook(if (at > 0L) 'signal' else 'count', at)",
    "  outcome <- tryCatch({ eval(call, env); 'finished' }, interrupt = function(i) 'interrupted',",
    "                      error = conditionMessage)",
    "  state <- hook_state()",
    "  arm_hook('count')",
    "  if (outcome == 'interrupted' && !identical(length(morvi:::uuid_core_v4(1L, FALSE)), 1L)) outcome <- 'lock held'",
    "  list(outcome = outcome, polls = state[[1L]], fired = state[[2L]] == 1L)",
    "}",
    "results <- list()",
    "for (name in p$names) {",
    "  for (k in seq_along(p$sizes)) {",
    "    case <- p$plan[[k]][[name]]",
    "    env <- new.env()",
    "    eval(parse(text = case[[1L]]), env)",
    "    call <- parse(text = case[[2L]])[[1L]]",
    "    writeLines(paste(name, 'at size', p$sizes[[k]], 'counting'), progress); flush(progress)",
    "    polls <- attempt(call, env, 0L)$polls",
    "    at <- sort(unique(c(3L, as.integer(ceiling(polls * c(0.25, 0.5, 0.75))), as.integer(polls))))",
    "    outcomes <- character()",
    "    early <- polls < 4",
    "    for (i in if (early) integer() else at) {",
    "      writeLines(paste(name, 'at size', p$sizes[[k]], 'signalled at poll', i), progress); flush(progress)",
    "      r <- attempt(call, env, i)",
    "      if (r$outcome == 'finished' && !r$fired) early <- TRUE",
    "      outcomes[[paste('poll', i)]] <- r$outcome",
    "    }",
    "    rm(env)",
    "    invisible(gc())",
    "    if (!early || k == length(p$sizes)) break",
    "  }",
    "  if (length(outcomes) == 0L) outcomes <- c(never = 'finished')",
    "  results[[name]] <- list(size = p$sizes[[k]], polls = polls, outcomes = outcomes)",
    "}",
    sprintf("saveRDS(results, %s)", deparse(result))
  ), script)
  log <- tempfile()
  status <- system2("timeout", c(ceiling, file.path(R.home("bin"), "Rscript"), "--vanilla", script),
                    stdout = log, stderr = log, env = child_env(FALSE, character()))
  if (status != 0L || !file.exists(result)) {
    stop("the interrupt child failed (status ", status, ") on ",
         paste(utils::tail(readLines(progress), 1L), collapse = ""), ":\n",
         paste(readLines(log), collapse = "\n"))
  }
  readRDS(result)
}
