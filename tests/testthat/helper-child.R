# Runs R code in a child Rscript, optionally with the fault shim preloaded, and
# returns its exit status, standard output and standard error.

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

run_child <- function(code, preload = FALSE, env = character()) {
  script <- tempfile(fileext = ".R")
  out <- tempfile()
  err <- tempfile()
  writeLines(c("library(morvi)", code), script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  env <- c(paste0("R_LIBS=", libs), env)
  if (preload) env <- c(env, paste0("LD_PRELOAD=", fault_shim()))
  status <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script),
                    stdout = out, stderr = err, env = env)
  list(status = status, stdout = readLines(out, warn = FALSE), stderr = readLines(err, warn = FALSE))
}

skip_if_no_child_processes <- function() {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
}
