#' UUIDs as text
#'
#' Writes UUIDs as text in one of the four hexadecimal forms that
#' [uuid_parse()] accepts, or in one of the shorter spellings other systems
#' use. Its main use is turning bytes back into text: the raw form that the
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
#'   * `"urn"`: `"urn:uuid:5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"`;
#'   * `"base32hex"`, RFC 4648 section 7 of the 16 bytes without padding, 26
#'     characters: `"bkvo3gl7sh5hj3j31gnpmui1r0"`;
#'   * `"crockford"`, Crockford's base32 of the 128-bit number, 26 characters
#'     whose first is `0` to `7`: `"2x7y0w59z49ccrwrrc5ydqmger"`;
#'   * `"ulid"`, the same in upper case, the text of a ULID (a version 7
#'     UUID keeps its millisecond as a ULID does): `"2X7Y0W59Z49CCRWRRC5YDQMGER"`;
#'   * `"base58"`, the 128-bit number in the Bitcoin alphabet
#'     (`123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz`, so `1`
#'     is the digit 0), left-padded with `"1"` to 22 characters:
#'     `"CWrMEQc31oM3T28CunDYPH"`. Other base58 tools write 16 bytes without
#'     padding, one `"1"` per leading zero byte (the nil UUID as sixteen
#'     `"1"`s); `from = "base58"` reads both. Such tools read the padded
#'     text as the same number, but with more leading zero bytes where the
#'     padding is longer than the UUID's own run of zero bytes;
#'   * `"base64url"`, RFC 4648 section 5 of the 16 bytes without padding, 22
#'     characters: `"XT-BwqfkSxmOYwwvm3pB2A"`.
#'
#'   Text in `"base32hex"`, `"crockford"` and `"ulid"` (in one case) sorts as
#'   the bytes, so [sort()] puts version 7 UUIDs in creation order.
#'   [uuid_parse()] and the other readers take each style back with `from`;
#'   [uuid_typeid()] writes TypeIDs.
#' @param upper `FALSE` (the default) for lower-case letters, `TRUE` for upper
#'   case, in the hexadecimal forms, `"base32hex"` and `"crockford"`. The
#'   `"urn:uuid:"` prefix stays in lower case; `"ulid"` is upper case;
#'   `"base58"` and `"base64url"` are case-sensitive and take only `FALSE`.
#' @param byte_order How bytes in `x` are laid out: `"rfc"` (the default),
#'   the order of RFC 9562, or `"guid"`, the first three fields (bytes 1-4,
#'   5-6 and 7-8) little-endian, as .NET's `Guid.ToByteArray()` and SQL
#'   Server store them. Text and `morvi_uuid` vectors are not affected.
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
#'
#' # Shorter texts, and back:
#' x <- "01890a5d-ac96-774b-bcce-b302099a8057"
#' sapply(c("base32hex", "crockford", "ulid", "base58", "base64url"),
#'        function(s) uuid_format(x, style = s))
#' uuid_parse(uuid_format(x, style = "base58"), from = "base58")
#'
#' # Bytes from .NET or SQL Server:
#' guid <- as.raw(c(0x5d, 0x0a, 0x89, 0x01, 0x96, 0xac, 0x4b, 0x77,
#'                  0xbc, 0xce, 0xb3, 0x02, 0x09, 0x9a, 0x80, 0x57))
#' uuid_format(guid, byte_order = "guid")
uuid_format <- function(x, style = "hyphenated", upper = FALSE, byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_format, x, style, upper, byte_order)
}
