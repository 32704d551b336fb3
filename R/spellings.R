# The spellings other systems use: the short texts, TypeIDs, the GUID byte
# order and the two 64-bit halves (src/uuid/spellings.h, src/host/spellings.h).

#' TypeIDs
#'
#' Writes each UUID as a TypeID: a type prefix, an underscore and the UUID's
#' 128 bits in Crockford's base32, lower case, 26 characters whose first is
#' `0` to `7` (`"user_01h455vb4pex5vsknk084sn02q"`). The suffix sorts as the
#' bytes, so TypeIDs of version 7 UUIDs with one prefix sort by creation
#' time. [uuid_parse()], [uuid_validate()] and [as_uuid()] read TypeIDs back
#' with `from = "typeid"`.
#'
#' @inheritParams uuid_format
#' @param prefix The type prefix: up to 63 lower-case letters (`a` to `z`)
#'   and underscores, neither the first nor the last an underscore; `""`
#'   (the default) writes the bare suffix.
#' @return A character vector as long as `x`, `NA` where `x` is `NA` or
#'   `NULL`, with the names of `x`. An element that is no UUID is an error
#'   that names it.
#' @family spellings
#' @export
#' @examples
#' uuid_typeid("01890a5d-ac96-774b-bcce-b302099a8057", "user")
#' ids <- uuid_typeid(uuid_v7(3), "order")
#' ids
#' uuid_parse(ids, from = "typeid", prefix = "order")
#' uuid_validate(ids, from = "typeid", prefix = "user")
uuid_typeid <- function(x, prefix = "", byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_typeid, x, prefix, byte_order)
}

# What a half of uuid_from_int64() that is no bit64::integer64 vector as
# bit64 makes them is, for the failure not_int64: read by its type and
# attributes alone, so that no method of its class runs.
int64_description <- function(half) {
  if (!inherits(half, "integer64")) return(describe(half))
  if (!is.null(attr(half, "dim"))) return("an integer64 matrix or array")
  stored <- c(integer = "integers", character = "strings", list = "a list", logical = "logicals")
  paste("an integer64 object stored as", if (typeof(half) %in% names(stored)) stored[[typeof(half)]]
                                         else typeof(half))
}

#' UUIDs from two 64-bit halves
#'
#' Makes UUIDs from their two halves as signed 64-bit numbers, as Java's
#' `new UUID(mostSigBits, leastSigBits)` and Spark keep them: `msb` is bytes
#' 1 to 8 and `lsb` bytes 9 to 16, each read big-endian as a two's
#' complement number. [uuid_parse()] with `as = "int64"` gives the halves.
#'
#' @param msb,lsb [bit64::integer64] vectors as bit64 makes them (doubles,
#'   without dimensions), of one length (or one of them of length 1). `NA`
#'   in either gives a missing UUID. Anything else, an `integer64` object
#'   stored as integers, strings or a list or with dimensions included, is an
#'   error.
#' @param as The form of the result: `"string"` (canonical text), `"raw"` (a
#'   list of raw vectors of 16 bytes) or `"uuid"` (a `morvi_uuid` vector).
#' @return UUIDs in the form `as` names, one per pair of halves.
#' @family spellings
#' @export
#' @examplesIf requireNamespace("bit64", quietly = TRUE)
#' halves <- uuid_parse("fedcba98-7654-3210-0123-456789abcdef", as = "int64")
#' halves
#' uuid_from_int64(halves$msb, halves$lsb)
uuid_from_int64 <- function(msb, lsb, as = c("string", "raw", "uuid")) {
  .Call(wrap__morvi_uuid_from_int64, msb, lsb, as)
}
