# The argument checks left in R are those of uuid_collision_risk(), whose
# arithmetic is R: check_choice() here and check_amounts() (scale.R). Each
# returns the argument or raises its failure kind through abort_kind()
# (errors.R) with the exported function's call (`call`, by default the
# caller of the check). The helpers below word the
# failures that the native routines report (errors.R).

# A short description of an argument for the "not ..." part of a message.
# It only looks at `x`: a symbol, a call or a promise is described, never
# evaluated.
describe <- function(x) {
  tryCatch({
    force(x)
    tryCatch(describe_value(x), error = function(e) paste("an object of type", typeof(x)))
  }, error = function(e) "an object that cannot be read")
}

describe_value <- function(x) {
  if (is.null(x)) return("NULL")
  type <- typeof(x)
  if (type == "promise") return("a promise")
  if (!is.object(x)) {
    if (type == "symbol") return(paste0("the symbol ", shorten(deparse_quoted(x))))
    if (type == "language") return(paste0("the call ", shorten(deparse_quoted(x))))
  }
  if (is.atomic(x) && !is.object(x) && length(x) == 1L) {
    return(shorten(deparse(unname(x), width.cutoff = 60L)[[1L]]))
  }
  kind <- if (is.factor(x)) {
    "a factor"
  } else if (is.data.frame(x)) {
    "a data frame"
  } else if (is.object(x)) {
    paste0("an object of class <", class(x)[[1L]], ">")
  } else {
    switch(typeof(x),
           logical = "a logical vector", integer = "an integer vector",
           double = "a double vector", character = "a character vector",
           complex = "a complex vector", raw = "a raw vector", list = "a list",
           paste("an object of type", typeof(x)))
  }
  if (is.vector(x) || is.factor(x)) paste(kind, "of length", plain_length(x)) else kind
}

# The length of the vector itself: a length() method of its class never runs.
plain_length <- function(x) if (is.object(x)) length(unclass(x)) else length(x)

# A symbol or call as the code it would be, in backquotes.
deparse_quoted <- function(x) {
  paste0("`", paste(deparse(x, width.cutoff = 60L, nlines = 2L), collapse = " "), "`")
}

# A description cut to about 60 characters.
shorten <- function(text) {
  if (nchar(text, type = "chars", allowNA = TRUE) %in% c(NA, 0:60)) return(text)
  paste0(substr(text, 1L, 56L), "...")
}

# "element 3", "elements 2, 4 and 9", "elements 1, 2, 3, 4, 5 and 7 more".
describe_positions <- function(idx) {
  if (length(idx) == 1L) return(paste("element", idx))
  shown <- idx[seq_len(min(length(idx), 5L))]
  rest <- length(idx) - length(shown)
  if (rest > 0L) {
    paste0("elements ", paste(shown, collapse = ", "), " and ", rest, " more")
  } else {
    paste0("elements ", paste(shown[-length(shown)], collapse = ", "), " and ",
           shown[[length(shown)]])
  }
}

# A text element quoted and escaped for a message, shortened when long.
# Escaping comes first, so that any bytes, valid in their encoding or not,
# give a printable text that can be cut.
quote_text <- function(text) {
  quoted <- encodeString(text, quote = "\"")
  if (nchar(quoted) > 60L) quoted <- paste0(substr(quoted, 1L, 56L), "...\"")
  quoted
}

# One-of-names and scalar arguments are read by their type alone
# (typeof(), is.object()), before anything else reads them: a value with a
# class is refused whatever its class, so that no method of it (`[[`,
# length(), as.character(), is.na(), ...) runs. The native conversions keep
# the same rule (src/host/convert.h and the files beside it).

# `as = c("a", "b")` left at its default means its first choice.
check_choice <- function(x, choices, arg, call = sys.call(-1L)) {
  if (identical(x, choices)) return(choices[[1L]])
  value <- NA_character_
  if (!is.object(x) && typeof(x) == "character" && length(x) == 1L) {
    # One element read by `[[` (a plain vector has no method), so that a
    # vector R serves element by element is read as any other.
    value <- x[[1L]]
  }
  if (is.na(value) || !(value %in% choices)) {
    abort_kind("not_a_choice", call, arg, x, detail = paste0("\"", choices, "\"", collapse = ", "))
  }
  value
}
