#' Convert between versions 1 and 6
#'
#' Version 6 holds the same fields as version 1 (a 60-bit Gregorian time, a
#' 14-bit clock sequence and a 48-bit node) with the time's bits stored most
#' significant first, so that its text sorts by time. `uuid_v1_to_v6()`
#' rewrites version 1 UUIDs in the version 6 layout and `uuid_v6_to_v1()`
#' does the reverse. Only the time bits move and the version changes; the
#' variant, clock sequence and node are kept bit for bit, so each function
#' undoes the other and [uuid_timestamp()] gives the same time for both.
#'
#' @param x UUIDs of the version converted from, of the RFC 9562 variant, as
#'   text in any form that [uuid_validate()] accepts or as bytes (a list of
#'   raw vectors of 16 bytes, a raw matrix of 16 rows or one raw vector of 16
#'   bytes), or a `morvi_uuid` vector ([as_uuid()]). `NA` stays `NA`; any
#'   other version, or another variant, is an error that names the element.
#' @param as The form of the result: `"string"` for canonical text, `"raw"`
#'   for a list of raw vectors of 16 bytes, `"uuid"` for a `morvi_uuid`
#'   vector. By default a `morvi_uuid` vector for a `morvi_uuid` vector, and
#'   text for any other `x`.
#' @param from How text in `x` is spelled, as for [uuid_validate()]:
#'   `"text"` (the default), a style of [uuid_format()], or `"typeid"` (any
#'   prefix). The result is canonical text, bytes or a `morvi_uuid` vector
#'   all the same; [uuid_format()] spells it again.
#' @param byte_order How bytes in `x` are laid out, and bytes of the result
#'   with `as = "raw"`: `"rfc"` (the default) or `"guid"` (see
#'   [uuid_format()]).
#' @return The UUIDs in the other layout, one per element of `x`, in the form
#'   `as` chooses; text keeps the names of `x`.
#' @seealso [uuid_v1()], [uuid_v6()]
#' @export
#' @examples
#' v1 <- "04c29687-833b-11ee-9234-0123456789ab"
#' v6 <- uuid_v1_to_v6(v1)
#' v6
#' uuid_v6_to_v1(v6)
#' uuid_timestamp(c(v1, v6))
#'
#' # Version 6 text sorts by time, version 1 text does not.
#' x <- uuid_v1(3)
#' identical(order(uuid_v1_to_v6(x)), 1:3)
#'
#' # The vector class stays the vector class.
#' uuid_v1_to_v6(as_uuid(v1))
#'
#' # GUID bytes in, GUID bytes out:
#' guid <- uuid_parse(v1, as = "raw", byte_order = "guid")
#' uuid_v1_to_v6(guid, as = "raw", byte_order = "guid")
uuid_v1_to_v6 <- function(x, as = NULL, from = "text", byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_v1_to_v6, x, as, from, byte_order)
}

#' @rdname uuid_v1_to_v6
#' @export
uuid_v6_to_v1 <- function(x, as = NULL, from = "text", byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_v6_to_v1, x, as, from, byte_order)
}
