# The wording of the failures that extension routines report natively
# (morvi::Failure): the frame calls native_failure() from inside the routine's
# .Call, so the exported function that made the call is the caller here, and
# its argument is at hand to be named, described and quoted. The message is
# raised as a `morvi_error` whose call is the exported function's call.
native_failure <- function(kind, arg, element, detail) {
  call <- sys.call(-1L)
  fn <- sys.function(-1L)
  name <- names(formals(fn))[[arg + 1L]]
  value <- get(name, envir = sys.frame(-1L))
  message <- switch(kind,
    uuid_input = paste0("`", name, "` must be a character vector or UUID bytes (a list of raw ",
                        "vectors, a raw matrix with 16 rows or a raw vector of length 16), not ",
                        describe(value), "."),
    uuid_matrix_rows = {
      dim <- dim(value)
      paste0("`", name, "` must be a raw matrix with 16 rows, one UUID per column, not ",
             if (length(dim) == 2L) paste0("a raw matrix with ", dim[[1L]], " rows")
             else paste0("a raw array of dimensions ", paste(dim, collapse = " x ")), ".")
    },
    uuid_list_element = paste0("`", name, "` must be a list of raw vectors and NULLs, but element ",
                               element, " is ", describe(value[[element]]), "."),
    uuid_bytes = if (is.raw(value) && is.null(dim(value))) {
      paste0("`", name, "` must be a raw vector of length 16, not ", describe(value), ".")
    } else {
      bad <- which(lengths(value) != 16L & !vapply(value, is.null, TRUE))
      paste0("`", name, "` must hold 16 bytes per UUID, but ", describe_positions(bad),
             if (length(bad) == 1L) " has " else " do not; the first has ",
             length(value[[bad[[1L]]]]), if (length(value[[bad[[1L]]]]) == 1L) " byte." else " bytes.")
    },
    uuid_text = {
      bad <- which(!.Call(wrap__morvi_validate, value) %in% c(TRUE, NA))
      paste0("`", name, "` must contain only UUID text, but ", describe_positions(bad),
             if (length(bad) == 1L) " is not: " else " are not; the first is ",
             quote_text(as.character(value[[bad[[1L]]]])), ".")
    },
    uuid_missing = {
      what <- if (is.list(value)) "NULL" else "NA"
      missing <- which(if (is.list(value)) vapply(value, is.null, TRUE) else is.na(value))
      paste0("`", name, "` must not contain ", what, ", but ", describe_positions(missing),
             if (length(missing) == 1L) " is " else " are ", what, ".")
    },
    uuid_style = paste0("`", name, "` must be one of ",
                        paste0("\"", c("hyphenated", "simple", "braced", "urn"), "\"",
                               collapse = ", "), ", not ", describe(value), "."),
    paste0("`", name, "` is not valid (", kind, ").")
  )
  abort_arg(message, call)
}
