# Runs R code in a child Rscript, optionally with the fault shim preloaded, and
# returns its exit status, standard output and standard error (as lines, and
# standard error also as its exact bytes).

fault_shim <- local({
  built <- NULL
  function() {
    if (is.null(built)) {
      dir <- tempfile("morvi-shim")
      dir.create(dir)
      source <- test_path("shims", "faults.c")
      target <- file.path(dir, "faults.so")
      cc <- trimws(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CC"), stdout = TRUE))
      status <- system(paste(cc, "-shared -fPIC -O1 -o", shQuote(target), shQuote(source), "-ldl"))
      if (status != 0) stop("could not build the fault shim")
      built <<- target
    }
    built
  }
})

# A shim of shims/NAME.c, built with R CMD SHLIB and loaded once per session.
shim_dll <- local({
  loaded <- list()
  function(name) {
    if (is.null(loaded[[name]])) {
      dir <- tempfile(paste0("morvi-", name))
      dir.create(dir)
      file.copy(test_path("shims", paste0(name, ".c")), dir)
      target <- file.path(dir, paste0(name, .Platform$dynlib.ext))
      log <- system2(file.path(R.home("bin"), "R"),
                     c("CMD", "SHLIB", "-o", shQuote(target), shQuote(file.path(dir, paste0(name, ".c")))),
                     stdout = TRUE, stderr = TRUE)
      if (!is.null(attr(log, "status"))) stop("could not build the ", name, " shim:\n", paste(log, collapse = "\n"))
      loaded[[name]] <<- dyn.load(target)
    }
    loaded[[name]]
  }
})
served_strings_dll <- function() shim_dll("served_strings")
promise_dll <- function() shim_dll("promise")

# A promise object, unforced, whose code is `code` (evaluated in the
# caller's environment if it is ever forced). Pass the call `make_promise(...)` itself as an argument: a
# variable bound to a promise would be forced by R when it is read.
make_promise <- function(code) {
  holder <- new.env()
  do.call(delayedAssign, list("p", substitute(code), parent.frame(), holder))
  .Call(getNativeSymbolInfo("binding_of", promise_dll()), holder, "p")
}

# `texts` behind the shim's ALTREP class; see the shim for `shifting`.
served_strings <- function(texts, shifting = FALSE) {
  .Call(getNativeSymbolInfo("served_strings", served_strings_dll()), texts, shifting)
}
served_strings_is_altrep <- function(x) .Call(getNativeSymbolInfo("is_altrep", served_strings_dll()), x)

child_env <- function(preload, env) {
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  env <- c(paste0("R_LIBS=", libs), env)
  if (preload) env <- c(env, paste0("LD_PRELOAD=", fault_shim()))
  env
}

run_child <- function(code, preload = FALSE, env = character()) {
  script <- tempfile(fileext = ".R")
  out <- tempfile()
  err <- tempfile()
  writeLines(c("library(morvi)", code), script)
  status <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script),
                    stdout = out, stderr = err, env = child_env(preload, env))
  list(status = status, stdout = readLines(out, warn = FALSE), stderr = readLines(err, warn = FALSE),
       stderr_raw = readBin(err, "raw", n = max(file.size(err), 1)))
}

# Starts `code` in a child Rscript without waiting for it. Returns the child's
# pid once it has loaded the package and is about to run `code`, and the paths
# of its standard output and error. `timeout` only guards against a child that
# never starts: minutes, which R meets on any machine however busy.
start_child <- function(code, preload = FALSE, env = character(), timeout = 300) {
  script <- tempfile(fileext = ".R")
  pid_file <- tempfile()
  out <- tempfile()
  err <- tempfile()
  writeLines(c(
    "library(morvi)",
    sprintf("writeLines(as.character(Sys.getpid()), %s)", deparse(paste0(pid_file, ".tmp"))),
    sprintf("invisible(file.rename(%s, %s))", deparse(paste0(pid_file, ".tmp")), deparse(pid_file)),
    code
  ), script)
  system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script),
          stdout = out, stderr = err, env = child_env(preload, env), wait = FALSE)
  deadline <- Sys.time() + timeout
  while (!file.exists(pid_file)) {
    if (Sys.time() > deadline) stop("the child did not start: ", paste(readLines(err), collapse = "\n"))
    Sys.sleep(0.02)
  }
  list(pid = as.integer(readLines(pid_file)), stdout = out, stderr = err)
}

# Whether the process `pid` still runs (a zombie counts as gone).
process_alive <- function(pid) {
  status <- tryCatch(suppressWarnings(readLines(file.path("/proc", pid, "status"))),
                     error = function(e) character())
  length(status) > 0 && !any(grepl("^State:\\s+Z", status))
}

# Runs `code` in a child whose address space is limited to `kb` kilobytes.
run_limited <- function(code, kb) {
  script <- tempfile(fileext = ".R")
  writeLines(c("library(morvi)", code), script)
  command <- sprintf("ulimit -v %d && exec %s --vanilla %s 2>&1", kb,
                     shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script))
  output <- system2("bash", c("-c", shQuote(command)), stdout = TRUE,
                    env = paste0("R_LIBS=", paste(.libPaths(), collapse = .Platform$path.sep)))
  list(status = attr(output, "status") %||% 0L, stdout = output)
}
`%||%` <- function(a, b) if (is.null(a)) b else a

skip_if_no_child_processes <- function() {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
}

# The largest batch (2^31 - 1 UUIDs, 34 GB of native storage) fails fast only
# where the kernel refuses an allocation larger than the machine's memory.
skip_unless_huge_batch_is_refused <- function() {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
  meminfo <- tryCatch(readLines("/proc/meminfo"), error = function(e) character())
  total_kb <- as.numeric(sub("^MemTotal:\\s+([0-9]+) kB$", "\\1", grep("^MemTotal:", meminfo, value = TRUE)))
  swap_kb <- as.numeric(sub("^SwapTotal:\\s+([0-9]+) kB$", "\\1", grep("^SwapTotal:", meminfo, value = TRUE)))
  overcommit <- tryCatch(readLines("/proc/sys/vm/overcommit_memory"), error = function(e) "")
  if (length(total_kb) != 1 || length(swap_kb) != 1 || (total_kb + swap_kb) * 1024 > 30e9 ||
      !identical(overcommit, "0")) {
    skip("this machine might accept a 34 GB allocation")
  }
}
