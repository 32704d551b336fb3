# The path of the random draws, in child processes: which one a fresh process
# takes, that MORVI_RANDOM=syscall forces the system call and is read once,
# and that on the vDSO path no draw goes through the C library's getrandom().

# Whether this kernel exports getrandom in its vDSO (Linux 6.11 on x86_64,
# 6.12 on aarch64), judged from the release and the machine alone.
kernel_has_vdso_getrandom <- function() {
  info <- Sys.info()
  if (info[["sysname"]] != "Linux") return(FALSE)
  since <- switch(info[["machine"]], x86_64 = c(6, 11), aarch64 = c(6, 12), return(FALSE))
  release <- as.integer(strsplit(sub("^([0-9]+)\\.([0-9]+).*", "\\1 \\2", info[["release"]]), " ")[[1]])
  release[1] > since[1] || (release[1] == since[1] && release[2] >= since[2])
}

# The last line a child printed.
last_line <- function(child) child$stdout[length(child$stdout)]

test_that("the path is one of the documented ones, and the expected one here", {
  source <- uuid_random_source()
  expect_true(is.character(source) && length(source) == 1)
  expected <- switch(Sys.info()[["sysname"]],
    Linux = if (kernel_has_vdso_getrandom()) "vdso" else "getrandom",
    Darwin = "getentropy",
    Windows = "BCryptGenRandom")
  # Running the tests themselves with the system call forced is allowed.
  if (identical(Sys.getenv("MORVI_RANDOM"), "syscall")) expected <- "getrandom"
  expect_identical(source, expected)
})

test_that("MORVI_RANDOM=syscall forces the system call, and is read once per process", {
  skip_if_no_child_processes()
  cases <- list(
    # env at start, code, path reported at the end
    list(env = "MORVI_RANDOM=syscall", code = "invisible(uuid_v4(3))", path = "getrandom"),
    list(env = "MORVI_RANDOM=syscall",
         code = c("invisible(uuid_v7(3))", "Sys.unsetenv('MORVI_RANDOM')", "invisible(uuid_v4(3))"),
         path = "getrandom"),
    list(env = "MORVI_RANDOM=vdso-please", code = "invisible(uuid_v4(3))",  # only "syscall" counts
         path = if (kernel_has_vdso_getrandom()) "vdso" else "getrandom"),
    list(env = "MORVI_RANDOM=",
         code = c("invisible(uuid_v1(3))", "Sys.setenv(MORVI_RANDOM = 'syscall')", "invisible(uuid_v4(3))"),
         path = if (kernel_has_vdso_getrandom()) "vdso" else "getrandom")
  )
  for (case in cases) {
    child <- run_child(c(case$code, "cat(uuid_random_source(), '\\n')"), env = case$env)
    expect_identical(child$status, 0L)
    expect_identical(trimws(last_line(child)), case$path, label = paste(case$code, collapse = "; "))
  }
})

test_that("on the vDSO path draws bypass the C library's getrandom; the fault shim forces it", {
  skip_if_no_child_processes()
  skip_if_not(kernel_has_vdso_getrandom(), "this kernel has no getrandom in its vDSO")
  log <- tempfile()
  code <- c(
    "invisible(uuid_v4(1000)); invisible(uuid_v7(1000)); invisible(uuid_v6(1000))",
    "cat(uuid_random_source(), '\\n')"
  )
  # The shim alone sets MORVI_RANDOM=syscall: every draw reaches it.
  forced <- run_child(code, preload = TRUE, env = paste0("MORVI_GETRANDOM_LOG=", log))
  expect_identical(trimws(last_line(forced)), "getrandom")
  expect_gte(length(readLines(log)), 2000)
  unlink(log)
  # With the variable set to "" beforehand the shim leaves it: no draw reaches it.
  fast <- run_child(code, preload = TRUE, env = c(paste0("MORVI_GETRANDOM_LOG=", log), "MORVI_RANDOM="))
  expect_identical(trimws(last_line(fast)), "vdso")
  expect_false(file.exists(log) && length(readLines(log)) > 0)
})
