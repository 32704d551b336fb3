# The errors of the package. Every failure it reports, found natively or in
# R, is a kind of the one list (src/host/failures.h, read at load into
# native_tables$failure_kinds) worded by its word_ function below, and is
# raised by abort_kind(). A native routine that finds a fault in its
# arguments, or whose operating-system source fails, reaches R through
# native_failure(), which gives abort_kind() the kind's name and the call of
# the exported function that made the native call. `value` arrives quoted:
# it is data and is never evaluated.
native_failure <- function(kind, arg, value, element, detail) {
  call <- exported_call(sys.nframe())
  abort_kind(kind, call, if (nzchar(arg)) arg, value, element, detail)
}

# Raises the failure `kind` with `call`, worded by the kind's word_ function
# from (arg, value, element, detail), as a condition of classes
# c("morvi_error_<kind>", "morvi_error", "error", "condition") with the
# fields `kind`, `arg` (the argument's name, or NULL) and `element` (the
# 1-based element at fault, or NULL when the fault is not one element's).
# A kind outside the list is the package's own fault: a
# `morvi_internal_error`, never a caller's failure.
abort_kind <- function(kind, call, arg = NULL, value = NULL, element = NULL, detail = "") {
  wording <- native_tables$failure_kinds[kind]
  if (is.na(wording)) {
    stop(errorCondition(paste0("Internal error in morvi: unknown failure kind \"", kind,
                               "\" (", detail, ")."),
                        class = "morvi_internal_error", call = call))
  }
  word <- get(wording, envir = topenv(environment(abort_kind)), mode = "function",
              inherits = FALSE)
  message <- tryCatch(word(arg, value, element, detail),
                      error = function(e) paste0("Internal error in morvi: the failure \"", kind,
                                                 "\" could not be worded (",
                                                 conditionMessage(e), ")."))
  if (identical(element, 0) || identical(element, 0L)) element <- NULL
  stop(structure(class = c(paste0("morvi_error_", kind), "morvi_error", "error", "condition"),
                 list(message = message, call = call, kind = kind, arg = arg, element = element)))
}

# The package's own tables (src/host/package_tables.h), read when the
# package loads (.onLoad): the failure kinds with their wording functions
# (`failure_kinds`), the names of the text forms (`text_forms`), of the
# spellings (`spellings`) and of the generators' `as` (`forms`).
native_tables <- new.env(parent = emptyenv())
read_native_tables <- function() list2env(.Call(wrap__morvi_tables), native_tables)

# ---- One wording function per failure kind ----------------------------------
# Each takes (arg, value, element, detail) as native_failure() passes them.

arg_must <- function(arg) paste0("`", arg, "` must ")

word_not_a_count <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a single non-negative whole number, not ", describe(value), ".")
}
word_count_too_large <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be at most ", .Machine$integer.max, ", not ", describe(value), ".")
}
word_not_a_flag <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be TRUE or FALSE, not ", describe(value), ".")
}
word_not_a_seed <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a single whole number from -2^53 to 2^53, not ", describe(value), ".")
}
word_not_a_choice <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be one of ", detail, ", not ", describe(value), ".")
}
word_not_a_form <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be one of ", paste0("\"", native_tables$forms, "\"", collapse = ", "),
         ", not ", describe(value), ".")
}
word_as_raw_with_form <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be FALSE when `as` is \"", detail, "\", not ", describe(value), ".")
}
word_not_a_typeid_prefix <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a TypeID prefix: up to 63 lower-case letters and underscores, neither ",
         "the first nor the last an underscore, or \"\" for none; not ", describe(value), ".")
}

word_random_source_failed <- function(arg, value, element, detail) {
  paste0("The operating system's random number generator failed, so no UUID was made (",
         detail, ").")
}
word_clock_failed <- function(arg, value, element, detail) {
  paste0("The system clock could not be read as a time this UUID can hold, so no UUID was made (",
         detail, ").")
}
word_out_of_memory <- function(arg, value, element, detail) "Not enough memory for this call."
word_too_long_vector <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "have at most ", .Machine$integer.max, " elements here, not ", detail, ".")
}

word_not_a_time <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a POSIXct or Date vector, or a numeric vector of seconds since 1970, ",
         "not ", describe(value), ".")
}
word_time_missing <- function(arg, value, element, detail) time_failure(arg, value, element, detail)
word_time_outside_v7 <- function(arg, value, element, detail) time_failure(arg, value, element, detail)
word_time_outside_gregorian <- function(arg, value, element, detail) {
  time_failure(arg, value, element, detail, gregorian_range)
}
word_time_length_mismatch <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "have length 1 or `n` (", detail, "), not length ", plain_length(value), ".")
}

word_not_names <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a character vector or a list of raw vectors, not ", describe(value), ".")
}
word_name_lengths_mismatch <- function(arg, value, element, detail) {
  lengths <- strsplit(detail, " ", fixed = TRUE)[[1L]]
  paste0("`namespace` and `name` must have the same length, or one of them length 1, ",
         "not lengths ", lengths[[1L]], " and ", lengths[[2L]], ".")
}
word_name_not_utf8 <- function(arg, value, element, detail) {
  text <- if (is.factor(value)) levels(value)[value] else value
  encoding <- Encoding(text)
  taken <- encoding == "UTF-8" | (encoding == "unknown" & isTRUE(l10n_info()[["UTF-8"]]))
  bad <- sort(unique(c(element, which(taken & !validUTF8(text)))))
  shown <- text[[element]]
  Encoding(shown) <- "unknown"  # so that the quote escapes the bytes that are no text
  paste0(arg_must(arg), "be valid UTF-8 text, but ", describe_positions(bad),
         if (length(bad) == 1L) " is not: " else " are not; the first is ",
         quote_text(shown), ". Declare the encoding the names are in ",
         "(`Encoding(", arg, ") <- \"latin1\"`, or `iconv(", arg, ", from, \"UTF-8\")`), ",
         "or mark them \"bytes\" to hash them as stored.")
}

# The refusals of a UUID argument (src/host/uuid_input.h). `element` is the
# first element at fault; the message lists every one, as the checks do.
word_not_uuid_input <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a character vector or UUID bytes (a list of raw vectors, a raw matrix ",
         "with 16 rows or a raw vector of length 16), not ", describe(value), ".")
}
word_uuid_matrix_rows_not_16 <- function(arg, value, element, detail) {
  dim <- dim(value)
  paste0(arg_must(arg), "be a raw matrix with 16 rows, one UUID per column, not ",
         if (length(dim) == 2L) paste0("a raw matrix with ", dim[[1L]], " rows")
         else paste0("a raw array of dimensions ", paste(dim, collapse = " x ")), ".")
}
# The elements as the native reader sees them: without a class's methods.
word_uuid_list_element_not_raw <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a list of raw vectors and NULLs, but element ", element, " is ",
         describe(.subset2(value, element)), ".")
}
word_uuid_bytes_not_16 <- function(arg, value, element, detail) {
  if (is.raw(value)) return(paste0(arg_must(arg), "be a raw vector of length 16, not ", describe(value), "."))
  bad <- which(vapply(unclass(value), function(v) is.raw(v) && length(v) != 16L, TRUE))
  first <- length(.subset2(value, bad[[1L]]))
  paste0(arg_must(arg), "hold 16 bytes per UUID, but ", describe_positions(bad),
         if (length(bad) == 1L) " has " else " do not; the first has ",
         first, if (first == 1L) " byte." else " bytes.")
}
word_not_uuid_text <- function(arg, value, element, detail) {
  # as_uuid() reads a vector of the class whose text was rewritten as text.
  if (inherits(value, "morvi_uuid")) value <- unclass(value)
  bad <- which(!.Call(wrap__morvi_validate, value) %in% c(TRUE, NA))
  paste0(arg_must(arg), "contain only UUID text, but ", describe_positions(bad),
         if (length(bad) == 1L) " is not: " else " are not; the first is ",
         quote_text(as.character(value[[bad[[1L]]]])), ".")
}
word_uuid_missing <- function(arg, value, element, detail) {
  what <- if (is.list(value) && !inherits(value, "morvi_uuid")) "NULL" else "NA"
  # Missing as the native reader sees it: NA text, an NA factor code or
  # level, a NULL list element, NA in a morvi_uuid vector.
  missing <- which(is.na(.Call(wrap__morvi_validate, value)))
  paste0(arg_must(arg), "not contain ", what, ", but ", describe_positions(missing),
         if (length(missing) == 1L) " is " else " are ", what, ".")
}
word_uuid_vector_invalid <- function(arg, value, element, detail) {
  if (element == 0) {
    return(paste0(arg_must(arg), "be a valid <morvi_uuid> vector, a character vector of ",
                  "canonical UUID text, but it is ", describe(unclass(value)), "; make it with as_uuid()."))
  }
  paste0(arg_must(arg), "be a valid <morvi_uuid> vector, but element ", element, " holds ",
         quote_text(unclass(value)[[element]]), ", which is not canonical UUID text: ",
         "a function that keeps the class (such as toupper(), substr() or sub()) changed it. ",
         "Read it again with as_uuid(), or take the text with unclass().")
}
word_not_spelled_uuid <- function(arg, value, element, detail) {
  from <- sub(":.*", "", detail)
  prefix <- if (grepl(":", detail, fixed = TRUE)) sub("^[^:]*:", "", detail)
  valid <- .Call(wrap__morvi_read, value, "valid", from, prefix, "rfc")
  bad <- which(!valid %in% c(TRUE, NA))
  what <- if (from != "typeid") {
    paste(from, "text of UUIDs")
  } else if (is.null(prefix)) {
    "TypeIDs"
  } else if (prefix == "") {
    "TypeIDs without a prefix"
  } else {
    paste0("TypeIDs with the prefix \"", prefix, "\"")
  }
  paste0(arg_must(arg), "contain only ", what, ", but ", describe_positions(bad),
         if (length(bad) == 1L) " is not: " else " are not; the first is ",
         quote_text(as.character(value[[bad[[1L]]]])), ".")
}
word_not_v1_uuid <- function(arg, value, element, detail) {
  not_version_message(arg, value, 1L, detail, element)
}
word_not_v6_uuid <- function(arg, value, element, detail) {
  not_version_message(arg, value, 6L, detail, element)
}


word_int64_na_half <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "not hold a UUID with a half of -2^63, which bit64::integer64 keeps as NA, ",
         "but element ", element, " is ", quote_text(detail), ".")
}
word_int64_lengths_mismatch <- function(arg, value, element, detail) {
  lengths <- strsplit(detail, " ", fixed = TRUE)[[1L]]
  paste0("`msb` and `lsb` must have the same length, or one of them length 1, ",
         "not lengths ", lengths[[1L]], " and ", lengths[[2L]], ".")
}

node_forms <- paste0("12 hexadecimal digits, bare or in six pairs joined by \":\" or \"-\" ",
                     "(\"01:23:45:67:89:ab\")")
word_not_a_node <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a character vector of nodes of ", node_forms, ", a raw vector of 6 ",
         "bytes or a list of such raw vectors, not ", describe(value), ".")
}
word_node_invalid <- function(arg, value, element, detail) {
  switch(detail,
    bytes = paste0(arg_must(arg), "be a raw vector of 6 bytes, not ", describe(value), "."),
    element = paste0(arg_must(arg), "be a list of raw vectors of 6 bytes, but element ", element,
                     " is ", describe(.subset2(value, element)), "."),
    {
      text <- if (is.factor(value)) levels(value)[.subset2(value, element)] else .subset2(value, element)
      paste0(arg_must(arg), "hold nodes of ", node_forms, ", but element ", element,
             if (detail == "NA") " is NA." else paste0(" is not: ", quote_text(text), "."))
    })
}
word_not_a_clock_seq <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a numeric vector of whole numbers from 0 to 16383, not ",
         describe(value), ".")
}
word_clock_seq_invalid <- function(arg, value, element, detail) {
  seq <- as.double(.subset(value))
  bad <- which(is.na(seq) | seq < 0 | seq > 16383 | seq != trunc(seq))
  if (length(bad) == 0L) bad <- element
  paste0(arg_must(arg), "hold whole numbers from 0 to 16383, but ", describe_positions(bad),
         if (length(bad) == 1L) " is " else " are not; the first is ",
         format(seq[[bad[[1L]]]], digits = 15), ".")
}
word_argument_length_mismatch <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "have length 1 or `n` (", detail, "), not length ", length(.subset(value)), ".")
}

word_host_state_unavailable <- function(arg, value, element, detail) {
  paste0("The host's shared version 7 state could not be used, so no UUID was made (", detail,
         "). `scope = \"host\"` never falls back to the session's own order.")
}

# The kinds found in R, before or beside a native call.
word_not_amounts <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a numeric vector of finite numbers ", detail, ", not ", describe(value), ".")
}
word_host_scope_with_time <- function(arg, value, element, detail) {
  "`scope = \"host\"` orders the UUIDs made at the clock's time, so `time` must be NULL."
}
word_fraction_of_ulid <- function(arg, value, element, detail) {
  paste0("`precision = \"fraction\"` reads version 7 UUIDs only, not ULIDs, which ",
         "hold whole milliseconds; leave `precision` at \"counter\" with `from = \"ulid\"`.")
}
word_time_unreadable <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a time R can read, but this POSIXlt vector is not: ", detail, ".")
}
word_prefix_without_typeid <- function(arg, value, element, detail) {
  paste0("`prefix` applies only with `from = \"typeid\"`, not with `from = \"", detail,
         "\"`; it is ", describe(value), ".")
}
word_bit64_missing <- function(arg, value, element, detail) {
  paste0(detail, " needs the bit64 package, which is not installed; install it ",
         "(Debian: r-cran-bit64) or choose another form.")
}
word_not_int64 <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be a bit64::integer64 vector, not ", detail, ".")
}
word_upper_with_style <- function(arg, value, element, detail) {
  paste0("`upper` must be FALSE with `style = \"", detail, "\"`, whose letters are case-sensitive.")
}
word_code_missing <- function(arg, value, element, detail) {
  "`code` must be given: the code to run with the seeded stream."
}
word_envir_not_running <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be the environment of a running function, not ",
         if (identical(value, globalenv())) "the global environment" else describe(value), ".")
}
word_uuid_no_levels <- function(arg, value, element, detail) {
  "A <morvi_uuid> vector has no levels; make a factor with factor(x)."
}
word_not_a_flag_or_na <- function(arg, value, element, detail) {
  paste0(arg_must(arg), "be TRUE, FALSE or NA, not ", describe(value), ".")
}
word_uuid_not_combinable <- function(arg, value, element, detail) paste0("Can't combine ", detail, ".")

# An R error caught in a large native call (src/host/frame.h): an R
# allocation that ran out of memory becomes the package's memory error,
# worded as when native memory runs out; any other error is raised again as
# it was.
native_r_error <- function(condition) {
  if (is_memory_exhaustion(conditionMessage(condition))) {
    call <- exported_call(sys.nframe())
    abort_kind("out_of_memory", call)
  }
  stop(condition)
}

# Evaluates `expr`; R's report of exhausted memory inside it (an allocation
# of R's or of vctrs) becomes the package's memory error with `call`, the
# call the user wrote. Any other condition passes through untouched.
with_memory_error <- function(call, expr) {
  withCallingHandlers(expr, error = function(e) {
    if (is_memory_exhaustion(conditionMessage(e))) abort_kind("out_of_memory", call)
  })
}

# The call of a method that R dispatched from an internal generic (`==`, c(),
# `[<-`) as the user wrote it: sys.call() there names the method.
generic_call <- function(call, generic) {
  call[[1L]] <- as.name(generic)
  call
}

# R's own messages for exhausted memory (src/main/memory.c), in English and
# as translated in the session's language.
is_memory_exhaustion <- function(message) {
  english <- c("cannot allocate vector of size", "cannot allocate memory block of size",
               "vector memory exhausted", "cons memory exhausted", "memory exhausted")
  translated <- vapply(c("cannot allocate vector of size %0.1f Gb",
                         "cannot allocate memory block of size %0.f Tb",
                         "vector memory exhausted (limit reached?)",
                         "cons memory exhausted (limit reached?)",
                         "memory exhausted (limit reached?)"),
                       function(m) sub(" *[%(].*$", "", gettext(m, domain = "R")), "")
  any(vapply(unique(c(english, translated)), grepl, TRUE, x = message, fixed = TRUE))
}

# The call of the exported function (or method) through which the user
# reached the wording function running in frame `from`: from the frames
# outside it, the first run of the package's own frames, and in it the
# outermost. A generic that dispatched to one of the package's methods
# (as.character(x), format(x)) belongs to the run: its call is the one the
# user wrote. Frames of R's own between the wording and that run are passed
# over.
exported_call <- function(from) {
  ns <- topenv(environment(exported_call))
  own <- function(k) {
    env <- environment(sys.function(k))
    !is.null(env) && identical(topenv(env), ns)
  }
  head <- function(k) {
    fun <- sys.call(k)[[1L]]
    if (is.name(fun)) as.character(fun) else ""
  }
  dispatched_to <- function(generic, method) {
    name <- head(generic)
    nzchar(name) && startsWith(head(method), paste0(name, "."))
  }
  k <- from - 1L
  while (k > 0L && !own(k)) k <- k - 1L
  if (k == 0L) return(NULL)
  # The handler frame of with_memory_error() belongs to the run too.
  handling <- function(k) k > 1L && identical(sys.function(k), withCallingHandlers) && own(k - 1L)
  while (k > 1L && (own(k - 1L) || dispatched_to(k - 1L, k) || handling(k - 1L))) k <- k - 1L
  sys.call(k)
}

# The ranges of times that the time-based versions hold, in words; the range
# itself is checked natively (src/host/times.cpp) alone.
v7_range <- "from 1970-01-01 00:00:00 UTC to 10889-08-02 05:31:50.655 UTC, the range of version 7"
gregorian_range <- paste("from 1582-10-15 00:00:00 UTC to 5236-03-31 21:21:00.684 UTC, the range of",
                         "versions 1 and 6")

# The message for times that are NA or outside `range`. `detail` holds how
# many the native check refused and the first five positions; `element` is
# the first, whose value is shown.
time_failure <- function(arg, value, element, detail, range = v7_range) {
  found <- as.numeric(strsplit(detail, " ", fixed = TRUE)[[1L]])
  # describe_positions() reads the first five positions and the number.
  bad <- c(found[-1L], rep(NA_real_, found[[1L]] - length(found) + 1L))
  if (is.na(.subset(unclass(if (inherits(value, "POSIXlt")) as.POSIXct(value) else value), element))) {
    return(paste0("`", arg, "` must not contain NA, but ", describe_positions(bad),
                  if (length(bad) == 1L) " is NA." else " are NA."))
  }
  if (inherits(value, "POSIXlt")) value <- as.POSIXct(value)
  first <- as.double(.subset(unclass(value), element))
  shown <- if (inherits(value, "Date")) {
    format(.Date(floor(first)))
  } else if (inherits(value, "POSIXct")) {
    paste0(format(.POSIXct(first, tz = "UTC"), "%Y-%m-%d %H:%M:%OS3"), " UTC")
  } else {
    format(first, digits = 15)
  }
  paste0("`", arg, "` must lie ", range, ", but ", describe_positions(bad),
         if (length(bad) == 1L) " does not: " else " do not; the first is ", shown, ".")
}

# For the converters between versions 1 and 6: every element that is not a
# UUID of `version` and the RFC 9562 variant is listed, text that is no UUID
# included; `first` is the canonical text of the first UUID of another
# version or variant. The lenient inspectors tell which: a version 1 or 6
# UUID of that variant is one with that version and a time.
# `first` may be followed, after a newline, by how `value` was read: "from
# byte_order" (uuid_v1_to_v6(from =, byte_order =)).
not_version_message <- function(arg, value, version, first, element) {
  parts <- strsplit(first, "\n", fixed = TRUE)[[1L]]
  first <- parts[[1L]]
  reading <- if (length(parts) > 1L) strsplit(parts[[2L]], " ", fixed = TRUE)[[1L]] else c("text", "rfc")
  read <- function(view) .Call(wrap__morvi_read, value, view, reading[[1L]], NULL, reading[[2L]])
  ok <- tryCatch({
    valid <- read("valid")
    is.na(valid) | (read("version") %in% version & !is.na(read("timestamp")))
  }, error = function(e) NULL)
  bad <- if (is.null(ok) || all(ok)) element else which(!ok)
  paste0("`", arg, "` must contain only version ", version, " UUIDs of the RFC 9562 ",
         "variant, but ", describe_positions(bad),
         if (length(bad) == 1L) " is not: " else " are not; the first is ",
         quote_text(first), ".")
}
