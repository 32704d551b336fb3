# Random arguments for the exported functions: values of many types, shapes,
# classes and attributes, NA, empty and long vectors, ALTREP vectors and
# hostile text. fuzz_exports() calls every exported function with such
# arguments and returns the cases whose outcome was neither a result nor a
# morvi_error naming the function's own call.

fuzz_uuid_texts <- c("018bcfe5-687b-7555-9555-555509080706", "{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}",
                     "urn:uuid:04c29687-833b-11ee-9234-0123456789ab", "1ee833b04c2966879234012345 6789ab",
                     "5d3f81c2a7e44b198e630c2f9b7a41d8", "00000000-0000-0000-0000-000000000000",
                     "ffffffff-ffff-ffff-ffff-ffffffffffff")

fuzz_value <- function(depth = 0L) {
  n <- sample(c(0L, 1L, 1L, 1L, 2L, 3L, 17L, 513L, 1100L), 1L)
  hostile_text <- c("", "caf\xe9", "\xff\xfe", "a\u00e9\u4e2d", strrep("7", 5000), "%s%n", "\\", "NA",
                    "\"quoted\"", "018bcfe5-687b-7555-9555-55550908070", "-1", "1e9", "TRUE")
  kind <- sample(c("null", "logical", "integer", "double", "special", "complex", "text", "uuid_text",
                   "bytes_text", "raw", "raw16", "matrix", "list_raw", "list_mixed", "factor",
                   "posixct", "posixlt", "date", "data_frame", "uuid_vector", "rewritten_vector", "altrep_int",
                   "altrep_text", "served", "classed", "named", "language", "function", "environment",
                   "nested"), 1L)
  value <- switch(kind,
    null = NULL,
    logical = sample(c(TRUE, FALSE, NA), n, TRUE),
    integer = sample(c(-1L, 0L, 1L, 5L, NA, .Machine$integer.max), n, TRUE),
    double = sample(c(0, 1, 2.5, -3, 1e300, 1700000000.123, 2^31, 2^48, NA), n, TRUE),
    special = sample(c(NaN, Inf, -Inf, -0, NA_real_, .Machine$double.xmin), n, TRUE),
    complex = complex(real = seq_len(n), imaginary = 1),
    text = sample(hostile_text, n, TRUE),
    uuid_text = sample(c(fuzz_uuid_texts, NA), n, TRUE),
    bytes_text = { x <- sample(c(fuzz_uuid_texts, "\xff"), n, TRUE); Encoding(x) <- "bytes"; x },
    raw = as.raw(sample(0:255, n, TRUE)),
    raw16 = as.raw(sample(0:255, 16L, TRUE)),
    matrix = matrix(as.raw(sample(0:255, 16L * n, TRUE)), nrow = sample(c(16L, 16L, 8L), 1L)),
    list_raw = lapply(seq_len(n), function(i) if (i %% 7 == 0) NULL else as.raw(sample(0:255, 16L, TRUE))),
    list_mixed = if (depth < 2L) lapply(seq_len(min(n, 20L)), function(i) fuzz_value(depth + 2L)),
    factor = { x <- factor(sample(c(fuzz_uuid_texts, NA, "x"), n, TRUE)); if (n %% 2) addNA(x) else x },
    posixct = .POSIXct(sample(c(0, 1700000000.5, -1, NA, 1e15), n, TRUE), tz = "UTC"),
    posixlt = as.POSIXlt(.POSIXct(sample(c(0, 1700000000.5), n, TRUE), tz = "UTC")),
    date = as.Date(sample(c(0, 19000, NA), n, TRUE), origin = "1970-01-01"),
    data_frame = data.frame(x = sample(fuzz_uuid_texts, n, TRUE)),
    uuid_vector = as_uuid(sample(fuzz_uuid_texts[-4], n, TRUE)),
    # What toupper() or sub() leave: the class on text that is not canonical.
    rewritten_vector = structure(sample(c(fuzz_uuid_texts, NA, "x"), n, TRUE),
                                 class = c("morvi_uuid", "vctrs_vctr", "character")),
    altrep_int = seq_len(n),
    altrep_text = as.character(seq_len(n)),
    served = served_strings(sample(c(fuzz_uuid_texts, NA, "bad"), n, TRUE)),
    classed = structure(sample(c(1, 2), n, TRUE), class = sample(c("foo", "POSIXct", "Date", "factor"), 1L)),
    named = setNames(sample(c(fuzz_uuid_texts, NA), n, TRUE), sample(c("a", "", NA), n, TRUE)),
    language = sample(list(quote(x), quote(stop("evaluated")), ~ y, quote(`if`)), 1L)[[1L]],
    "function" = sample(list(identity, sum, function() stop("evaluated")), 1L)[[1L]],
    environment = sample(list(globalenv(), new.env(), emptyenv()), 1L)[[1L]],
    nested = if (depth < 2L) list(fuzz_value(depth + 1L), fuzz_value(depth + 1L)) else NULL)
  if (!is.null(value) && !is.environment(value) && !is.language(value) && !is.function(value) &&
      runif(1) < 0.1) {
    which <- sample(c("dim", "foo", "names", "tzone"), 1L)
    extra <- if (runif(1) < 0.5) "x" else c(1L, length(value))
    value <- tryCatch(suppressWarnings(`attr<-`(value, which, extra)), error = function(e) value)
  }
  value
}

# The outcome of one call: NULL when it is a result or a morvi_error with the
# function's call; else a description of the fault.
fuzz_outcome <- function(name, args) {
  fault <- NULL
  result <- withCallingHandlers(
    tryCatch(do.call(name, args, envir = asNamespace("morvi")), error = identity),
    warning = function(w) {
      fault <<- paste("warning:", conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  if (!is.null(fault)) return(fault)
  if (!inherits(result, "error")) return(NULL)
  if (!inherits(result, "morvi_error")) return(paste("not a morvi_error:", conditionMessage(result)))
  if (grepl("Internal error in morvi", conditionMessage(result), fixed = TRUE)) {
    return(conditionMessage(result))
  }
  call <- conditionCall(result)
  if (!is.call(call) || !identical(call[[1L]], as.name(name))) {
    return(paste("call", paste(deparse(call), collapse = " "), ":", conditionMessage(result)))
  }
  NULL
}

# Runs `cases` random calls; each argument is left out, given a valid value
# or given a random one. Returns the faults found, named by the case.
fuzz_exports <- function(cases, seed) {
  set.seed(seed)
  ns <- asNamespace("morvi")
  exports <- sort(getNamespaceExports(ns))
  valid <- list(x = fuzz_uuid_texts, namespace = "6ba7b810-9dad-11d1-80b4-00c04fd430c8",
                name = c("a", "b"), time = 1700000000, n = 2L, as_raw = FALSE, style = "braced",
                upper = TRUE, node = "01:23:45:67:89:ab", clock_seq = 4660L)
  faults <- character()
  for (i in seq_len(cases)) {
    name <- sample(exports, 1L)
    formals <- formals(get(name, ns))
    required <- names(formals)[vapply(formals, identical, TRUE, quote(expr = ))]
    args <- list()
    for (arg in names(formals)) {
      choice <- runif(1)
      if (choice < 0.5 || (arg %in% required && is.null(valid[[arg]]))) {
        args[arg] <- list(fuzz_value())
      } else if ((choice < 0.8 || arg %in% required) && !is.null(valid[[arg]])) {
        args[arg] <- list(valid[[arg]])
      } else if (is.null(valid[[arg]]) && arg %in% c("as")) {
        args[arg] <- list(sample(list(NULL, "string", "raw", "uuid", "fields"), 1L)[[1L]])
      }
    }
    # Keep the calls quick: counts stay small.
    if (is.numeric(args$n) && length(args$n) == 1L && isTRUE(args$n > 1e4)) args$n <- 3L
    # A language object given to do.call() would be evaluated as the call's
    # argument: quote it, so the function receives it as a value.
    args <- lapply(args, function(v) if (is.language(v)) call("quote", v) else v)
    fault <- fuzz_outcome(name, args)
    if (!is.null(fault)) faults[[sprintf("case %d: %s", i, name)]] <- fault
  }
  faults
}
