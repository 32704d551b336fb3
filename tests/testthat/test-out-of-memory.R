# Exhausted memory on the paths of the class's methods, uuid_from_int64() and
# uuid_collision_risk() is the package's one memory error with the call the
# user wrote, whoever allocated (the package's routines, vctrs or R), and the
# session carries on.

test_that("exhausted memory in the vector's methods and the R-side functions is one morvi_error", {
  skip_if_no_child_processes()
  skip_if_not_installed("bit64")
  child <- run_limited(c(
    # The vector holds text, about 104 bytes per UUID: 5e6 of them leave room
    # for the ballast.
    "n <- 5e6",
    "u <- uuid_v7(n, as = 'uuid')",
    "v <- u",
    "msb <- bit64::as.integer64(seq_len(n))",
    "one <- bit64::as.integer64(1)",
    "hosts <- rep(2, n)",
    "nil <- uuid_nil(as = 'uuid')",
    # Ballast up to the limit, less 16 MB: every call below needs more than
    # that at once (u == u, the smallest, 20 MB), and the wording of its
    # error far less.
    "ballast <- list()",
    "repeat if (is.null(tryCatch(ballast[[length(ballast) + 1L]] <- raw(8e6), error = function(e) NULL))) break",
    "ballast[seq_len(2)] <- NULL",
    "invisible(gc())",
    "report <- function(expr) {",
    "  e <- tryCatch({ expr; simpleCondition('no error', call = NULL) }, error = identity)",
    "  cat('|', class(e)[[1]], '|', deparse(conditionCall(e), nlines = 1L), '|', conditionMessage(e), '\\n')",
    "}",
    "report(format(u))",
    "report(as.character(u))",
    "report(u == u)",
    "report(c(u, u))",
    "report(unique(u))",
    # match() and %in% are base R's own over the text (mtfrm() hands it
    # over as it is): their failures are R's, as for a character vector.
    "report(v[2 * n] <- nil)",
    "report(uuid_from_int64(msb, one))",
    "report(uuid_collision_risk(hosts, 1))",
    "rm(ballast)",
    "cat('after:', length(uuid_v4(2)), identical(v, u), '\\n')"
  ), kb = 1500000)
  expect_identical(child$status, 0L)
  reports <- grep("^\\|", child$stdout, value = TRUE)
  expected <- c("format(u)", "as.character(u)", "u == u", "c(u, u)", "unique(u)",
                "`[<-`(`*tmp*`, 2 * n, value = value)", "uuid_from_int64(msb, one)",
                "uuid_collision_risk(hosts, 1)")
  expect_identical(reports, paste("| morvi_error_out_of_memory |", expected, "| Not enough memory for this call. "))
  expect_true("after: 2 TRUE " %in% child$stdout)
})
