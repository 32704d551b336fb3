#' Is a text a UUID?
#'
#' Tells for each element of `x` whether it is UUID text in one of the
#' accepted forms: hyphenated, simple (32 digits), braced or behind the prefix
#' `"urn:uuid:"`, with hexadecimal digits in either case (see
#' [morvi-package] for the exact forms), or with `from` in another spelling.
#' The version and variant bits are not looked at, so the nil and max UUIDs
#' are valid too, unless `strict = TRUE`. UUIDs given as bytes are valid
#' exactly when they are 16 bytes long.
#'
#' @param x UUIDs as text or as bytes:
#'   * a character vector (a factor is taken as its labels), or
#'   * a list of raw vectors, one UUID each, with `NULL` for a missing one (as
#'     `as_raw = TRUE`, [uuid_parse()] with `as = "raw"` and `blob::blob()`
#'     give), or
#'   * a raw matrix with 16 rows, one UUID per column (the layout of the
#'     `uuid` package), or
#'   * one raw vector of 16 bytes, or
#'   * a `morvi_uuid` vector ([as_uuid()]), read by its fields without
#'     parsing; a missing element is `NA`.
#'
#'   Text and bytes of the same UUID give the same answer.
#' @param from How text is spelled: `"text"` (the default), the hexadecimal
#'   forms above; one of the styles of [uuid_format()] (`"base32hex"`,
#'   `"crockford"`, `"ulid"`, `"base58"`, `"base64url"`); or `"typeid"`
#'   ([uuid_typeid()]). Each is read strictly: text of another length, a
#'   character outside the alphabet, a number of 2^128 or more or a padding
#'   bit that is set is no UUID. `"base32hex"`, `"crockford"` and `"ulid"`
#'   are read in either case (without Crockford's aliases `I`, `L`, `O`);
#'   TypeIDs in lower case only. `"base58"` is read as the number it spells,
#'   in the padded 22 characters that [uuid_format()] writes or in the 16 to
#'   21 that other base58 tools write, one `1` per leading zero byte before
#'   the digits (`"1111111111111111"` is the nil UUID,
#'   `"BzmjTFLHWXwiSK4y3H5iW"` is `01890a5d-ac96-774b-bcce-b302099a8057`).
#'   Bytes are bytes, whatever `from` says.
#' @param prefix With `from = "typeid"`: `NULL` (the default) takes any
#'   prefix, a prefix takes only TypeIDs with it, `""` only those without one.
#' @param byte_order How bytes in `x` are laid out: `"rfc"` (the default),
#'   the order of RFC 9562, or `"guid"`, the first three fields little-endian,
#'   as .NET's `Guid.ToByteArray()` and SQL Server store them (see
#'   [uuid_format()]).
#' @return A logical vector as long as `x`: `TRUE` for UUID text and for
#'   16 bytes, `FALSE` for any other text or number of bytes, `NA` where `x`
#'   is `NA` or `NULL`. Like [toupper()], the result keeps the names of a
#'   named character vector or list (and the column names of a matrix).
#' @param strict `FALSE` (the default) or `TRUE`: valid only when the
#'   variant is that of RFC 9562 and the version 1 to 8, or for the nil and
#'   max UUIDs, the rule of npm's `uuid` package.
#' @family inspection
#' @export
#' @examples
#' uuid_validate(c("5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8",
#'                 "{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}",
#'                 "5d3f81c2a7e44b198e630c2f9b7a41d8",
#'                 "not a uuid", "", NA))
#'
#' # The strict rule: version 9 and the NCS variant fail it.
#' uuid_validate(c("5d3f81c2-a7e4-9b19-8e63-0c2f9b7a41d8",
#'                 "5d3f81c2-a7e4-4b19-6e63-0c2f9b7a41d8", uuid_nil()), strict = TRUE)
#' uuid_validate(c("01H455VB4PEX5VSKNK084SN02Q", "01H455VB4PEX5VSKNK084SN02I"), from = "ulid")
uuid_validate <- function(x, from = "text", strict = FALSE, prefix = NULL,
                          byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_validate, x, from, strict, prefix, byte_order)
}

#' UUID version numbers
#'
#' Reads the version number of each UUID in `x`: the high four bits of its
#' seventh byte (the first digit of the third group in the hyphenated form).
#' The number is reported as it stands, 0 to 15, whether or not it names a
#' version that RFC 9562 defines: the nil UUID gives 0 and the max UUID 15.
#' It is reported whatever the variant, too: the four bits are read as they
#' stand, while only in the RFC 9562 variant do they name a version, so
#' [uuid_timestamp()] reads a time only from UUIDs of that variant.
#'
#' @inheritParams uuid_validate
#' @param byte_order How bytes in `x` are laid out: `"rfc"` or `"guid"` (see
#'   [uuid_format()]); in the GUID order the version is the high half of the
#'   eighth byte.
#' @return An integer vector as long as `x`, `NA` where `x` is `NA`, `NULL`
#'   or not UUID text (see [uuid_validate()]). Bytes that are not 16 long are
#'   an error. The result keeps the names of `x`, as [uuid_validate()] does.
#' @family inspection
#' @export
#' @examples
#' uuid_version(c(uuid_v4(), uuid_v7(), uuid_nil(), "not a uuid", NA))
uuid_version <- function(x, byte_order = c("rfc", "guid")) .Call(wrap__morvi_uuid_version, x, byte_order)

#' Parse UUID text
#'
#' Parses every element of `x`, UUID text in any accepted form or 16 bytes
#' (see [uuid_validate()]), and returns it in one of three views. Parsing is
#' strict: every element must be UUID text or 16 bytes, and an element that is
#' not raises an error that names it.
#'
#' @inheritParams uuid_validate
#' @param as The view to return: `"string"` (the default) for canonical text,
#'   `"raw"` for the bytes, `"fields"` for a data frame of the RFC 9562 fields,
#'   `"int64"` for the two 64-bit halves.
#' @param byte_order The layout of bytes in `x` and, with `as = "raw"`, of
#'   the bytes returned: `"rfc"` (the default) or `"guid"` (see
#'   [uuid_format()]).
#' @return
#' * `as = "string"`: a character vector of canonical texts (hyphenated, lower
#'   case) as long as `x`, with `NA` where `x` is `NA` or `NULL`. This
#'   normalises every accepted form; for bytes it is [uuid_format()].
#' * `as = "raw"`: a list of raw vectors of 16 bytes, the most significant
#'   byte first, the same form that the generators give with `as_raw = TRUE`,
#'   with `NULL` where `x` is `NA` or `NULL`, so that [uuid_format()] gives
#'   the `NA` back. Bytes in any accepted form become this list.
#' * `as = "fields"`: a data frame with one row per element of `x` (row names
#'   1 to `length(x)`) and these columns; `x` must not contain `NA` or
#'   `NULL`.
#'   \describe{
#'     \item{`canonical`}{character: the canonical text.}
#'     \item{`version`}{integer: the version number, as from [uuid_version()].}
#'     \item{`variant`}{character: the variant given by the top bits of the
#'       ninth byte: `"ncs"` (0xxx), `"rfc4122"` (10xx, the variant of every
#'       UUID this package makes), `"microsoft"` (110x) or `"future"` (111x).}
#'     \item{`time_low`}{character: bytes 1 to 4 as 8 hexadecimal digits.}
#'     \item{`time_mid`}{character: bytes 5 and 6 as 4 digits.}
#'     \item{`time_hi_and_version`}{character: bytes 7 and 8 as 4 digits.}
#'     \item{`clock_seq_hi_and_reserved`}{character: byte 9 as 2 digits.}
#'     \item{`clock_seq_low`}{character: byte 10 as 2 digits.}
#'     \item{`node`}{character: bytes 11 to 16 as 12 digits.}
#'   }
#'   The hexadecimal columns are slices of the canonical text, in lower case,
#'   with the version and variant bits left in place.
#' * `as = "int64"`: a data frame with the [bit64::integer64] columns `msb`
#'   (bytes 1 to 8) and `lsb` (bytes 9 to 16), each the big-endian two's
#'   complement number, as Java's `getMostSignificantBits()` and
#'   `getLeastSignificantBits()` give them, `NA` where `x` is `NA` or `NULL`;
#'   [uuid_from_int64()] goes back. It needs the bit64 package. integer64
#'   keeps -2^63 for `NA`, so a UUID with a half of -2^63 (bytes
#'   `80 00 00 00 00 00 00 00`, which no UUID of versions 1 to 8 has in its
#'   first half) is an error rather than a silent `NA`.
#'
#' The text and raw views keep the names of `x`, as [uuid_validate()] does;
#' the rows of the field view are numbered.
#' @family inspection
#' @export
#' @examples
#' x <- c("{5D3F81C2-A7E4-4B19-8E63-0C2F9B7A41D8}",
#'        "urn:uuid:018bcfe5-687b-7555-9555-555509080706")
#' uuid_parse(x)
#' uuid_parse(x, as = "raw")
#' uuid_parse(x, as = "fields")
#'
#' # Bytes back to text, and text to bytes: the round trip is exact.
#' b <- uuid_parse(x, as = "raw")
#' identical(uuid_parse(b), uuid_parse(x))
#'
#' # Strict: text that is not a UUID is an error.
#' try(uuid_parse(c(x, "not a uuid")))
#'
#' # Other spellings, and GUID bytes:
#' uuid_parse(c("01H455VB4PEX5VSKNK084SN02Q", NA), from = "ulid")
#' uuid_parse("user_01h455vb4pex5vsknk084sn02q", from = "typeid", prefix = "user")
#' uuid_parse(x, as = "raw", byte_order = "guid")[[1]]
#' if (requireNamespace("bit64", quietly = TRUE)) uuid_parse(x, as = "int64")
uuid_parse <- function(x, as = c("string", "raw", "fields", "int64"), from = "text",
                       prefix = NULL, byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_parse, x, as, from, prefix, byte_order)
}
