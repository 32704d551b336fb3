#' Custom UUIDs (version 8)
#'
#' Makes version 8 UUIDs (RFC 9562 section 5.8) from 16 bytes of your own
#' layout each: the version bits (1000) and the variant bits (10) of RFC 9562
#' are set, and the other 122 bits are kept as given. What those bits mean
#' is up to you; RFC 9562 asks only that they make the UUIDs unique where
#' they are used.
#'
#' @param x The bytes, in any form that [uuid_validate()] accepts: a list of
#'   raw vectors of 16 bytes, a raw matrix of 16 rows (one UUID per column),
#'   one raw vector of 16 bytes, or UUID text. `NA` text, or `NULL` in a list,
#'   gives `NA` (or `NULL`); anything that is not 16 bytes or UUID text is an
#'   error that names the element.
#' @inheritParams uuid_v4
#' @param byte_order The layout of the bytes in `x` and of raw results:
#'   `"rfc"` (the default) or `"guid"`, the first three fields little-endian
#'   as .NET and SQL Server keep them (see [uuid_format()]).
#' @return One UUID per element of `x`: with `as_raw = FALSE`, a character
#'   vector of canonical texts; with `as_raw = TRUE`, a list of raw vectors
#'   of 16 bytes; with `as = "uuid"`, a `morvi_uuid` vector.
#' @family generators
#' @export
#' @examples
#' # A layout of your own: a 32-bit tenant number, then random bits.
#' bytes <- c(as.raw(c(0, 0, 0x30, 0x39)), as.raw(sample(0:255, 12, TRUE)))
#' uuid_v8(bytes)
#'
#' # Only six bits change: all ones stay ones elsewhere.
#' uuid_v8(uuid_max())
#' uuid_version(uuid_v8(uuid_nil()))
#'
#' # The same layout from bytes in the GUID order:
#' uuid_v8(bytes[c(4:1, 6:5, 8:7, 9:16)], byte_order = "guid")
uuid_v8 <- function(x, as_raw = FALSE, as = NULL, byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_v8, x, as_raw, as, byte_order)
}
