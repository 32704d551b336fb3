#' UUIDs as text
#'
#' Writes UUIDs as text in one of the four forms that [uuid_parse()] accepts.
#' Its main use is turning bytes back into text: the raw form that the
#' generators give with `as_raw = TRUE`, that [uuid_parse()] gives with
#' `as = "raw"`, or that a database hands back as a blob. Text is accepted too,
#' and rewritten in the chosen form.
#'
#' @inheritParams uuid_validate
#' @param style The form of the text:
#'   * `"hyphenated"` (the default), the canonical form:
#'     `"5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"`;
#'   * `"simple"`, 32 digits: `"5d3f81c2a7e44b198e630c2f9b7a41d8"`;
#'   * `"braced"`: `"{5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8}"`;
#'   * `"urn"`: `"urn:uuid:5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"`.
#' @param upper `FALSE` (the default) for lower-case digits, `TRUE` for upper
#'   case. The `"urn:uuid:"` prefix stays in lower case.
#' @return A character vector as long as `x`, with `NA` where `x` is `NA` or
#'   `NULL`. Every element of `x` must be a UUID: bytes that are not 16 long,
#'   or text that is not a UUID, are an error that names the element. The
#'   result keeps the names of `x`, as [uuid_validate()] does.
#'
#'   For every style `s`, `uuid_parse(uuid_format(b, style = s), as = "raw")`
#'   gives the list `b` back.
#' @family inspection
#' @export
#' @examples
#' b <- uuid_v7(2, as_raw = TRUE)
#' uuid_format(b)
#' uuid_format(b, style = "simple", upper = TRUE)
#' identical(uuid_parse(uuid_format(b, style = "urn"), as = "raw"), b)
#'
#' # A raw matrix with one UUID per column, and a blob from a database:
#' m <- matrix(unlist(b), nrow = 16)
#' uuid_format(m)
#' uuid_format(list(b[[1]], NULL))
uuid_format <- function(x, style = "hyphenated", upper = FALSE) {
  .Call(wrap__morvi_format, x, style, upper)
}
