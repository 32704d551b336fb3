# The spellings other systems use: the short texts, TypeIDs, the GUID byte
# order and the two 64-bit halves (src/uuid/spellings.h, src/host/spellings.h).

# The names of the text forms and of the spellings come from the package's
# one list of each (src/uuid/text.h, src/uuid/spellings.h) in native_tables.
uuid_byte_orders <- c("rfc", "guid")

# `from` as "text", a spelling or "typeid"; `prefix` only with "typeid".
check_from <- function(from, prefix, call) {
  from <- check_choice(from, c("text", native_tables$spellings, "typeid"), "from", call)
  if (!is.null(prefix) && from != "typeid") {
    abort_kind("prefix_without_typeid", call, "prefix", prefix, detail = from)
  }
  from
}

check_bit64 <- function(what, call) {
  if (!requireNamespace("bit64", quietly = TRUE)) {
    abort_kind("bit64_missing", call, detail = what)
  }
}

# Whether a read can take the routines of the hexadecimal forms.
plain_reading <- function(from, byte_order) identical(from, "text") && byte_order == "rfc"

# The list of the two halves' payloads as a data frame of integer64 columns.
int64_frame <- function(halves) {
  as_field_frame(list(msb = structure(halves[[1L]], class = "integer64"),
                      lsb = structure(halves[[2L]], class = "integer64")))
}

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
  byte_order <- check_choice(byte_order, uuid_byte_orders, "byte_order")
  .Call(wrap__morvi_typeid, x, prefix, byte_order)
}

# Refuses `half` unless it is a bit64::integer64 vector as bit64 makes them:
# doubles holding the numbers' bits, without dimensions. Read by its type and
# attributes alone (no method of its class runs), as an argument, never
# rebound, so that nothing forces it.
check_int64 <- function(half, arg, call) {
  if (typeof(half) == "double" && inherits(half, "integer64") && is.null(attr(half, "dim"))) {
    return(invisible())
  }
  what <- if (!inherits(half, "integer64")) {
    describe(half)
  } else if (!is.null(attr(half, "dim"))) {
    "an integer64 matrix or array"
  } else {
    stored <- c(integer = "integers", character = "strings", list = "a list", logical = "logicals")
    paste("an integer64 object stored as", if (typeof(half) %in% names(stored)) stored[[typeof(half)]]
                                           else typeof(half))
  }
  abort_kind("not_int64", call, arg, half, detail = what)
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
  call <- sys.call()
  as <- check_choice(as, c("string", "raw", "uuid"), "as")
  check_bit64("`uuid_from_int64()`", call)
  check_int64(msb, "msb", call)
  check_int64(lsb, "lsb", call)
  # The halves go to the routine as they are: it recycles one of length 1.
  with_memory_error(call, {
    uuids <- .Call(wrap__morvi_from_int64, msb, lsb)
    switch(as,
      uuid = uuids,
      string = .Call(wrap__morvi_format, uuids, "hyphenated", FALSE),
      raw = .Call(wrap__morvi_parse_raw, uuids))
  })
}
