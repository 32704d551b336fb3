# Runs `expr`, expecting an R error; returns the error message and what the
# abort diagnostic wrote to R's message stream.
capture_abort <- function(expr) {
  message <- NULL
  diagnostic <- utils::capture.output(
    message <- tryCatch({
      force(expr)
      NA_character_
    }, error = conditionMessage),
    type = "message"
  )
  list(error = message, diagnostic = paste(diagnostic, collapse = "\n"))
}
