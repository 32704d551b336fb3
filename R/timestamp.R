#' Creation time of time-based UUIDs
#'
#' Reads the time stored in version 1, 6 and 7 UUIDs: the moment the
#' generating machine's clock gave when the UUID was made.
#'
#' * Versions 1 and 6 hold a count of 100-nanosecond intervals since
#'   1582-10-15 00:00:00 UTC, the start of the Gregorian calendar.
#' * Version 7 holds milliseconds since 1970-01-01 00:00:00 UTC.
#'
#' The time is decoded in native code: the tick count is shifted to 1970 as
#' an integer, and only the final division is rounded, so each result is the
#' double nearest to the exact time. The rule for given times ([uuid_v7()],
#' "Given times") reads that double as the same tick or millisecond again,
#' so a UUID made at a given time reads back as a time that makes the same
#' UUID time again. A `POSIXct` value near the present
#' resolves about a quarter of a microsecond, so the seventh decimal of a
#' version 1 or 6 time is as close as a double can hold it, while a version 7
#' time is the nearest double to its millisecond. A version 7 UUID made while
#' many others were made in the same millisecond may carry a time that runs a
#' little ahead of the clock, since the generator keeps its UUIDs increasing.
#'
#' @section Variants:
#' A time is read only from UUIDs of the variant of RFC 9562 (the `variant`
#' `"rfc4122"` of [uuid_parse()]`(as = "fields")`). [uuid_version()] and the
#' `version` column report the four bits at the version's place whatever the
#' variant, since they show what the bits are; but only in the RFC 9562
#' variant do those bits name a version with a defined time layout, so a UUID
#' of another variant gives `NA` here even where its version bits read 1, 6
#' or 7.
#'
#' @section Fraction:
#' With `precision = "fraction"`, a version 7 time also counts the 12 bits
#' after the millisecond as a fraction of it in 1/4096 ms, as
#' [uuid_v7()]`(precision = "fraction")` and PostgreSQL 18's `uuidv7()` write
#' them; the result is the double nearest to that step, or, where the rule
#' for given times reads that double as the step below (or above), the
#' double next to it, which it reads as this step. Made with the counter
#' (the default of [uuid_v7()]), those bits are the top of the counter and
#' carry no time. Versions 1 and 6 are read as with `"counter"`.
#'
#' @section ULIDs:
#' A ULID holds a 48-bit count of milliseconds since 1970 in its first 48
#' bits, as version 7 does, and 80 random bits after it, with no version or
#' variant: about one ULID in sixteen happens to show the version digit 7
#' and the RFC 9562 variant, and only those would give a time as UUIDs.
#' With `from = "ulid"` every element is read as a ULID, text in its
#' spelling or 16 bytes, and gives the time of its millisecond whatever its
#' other bits hold, as npm `ulid`'s `decodeTime()` does. `precision =
#' "fraction"` is for version 7 only and cannot go with it.
#'
#' @inheritParams uuid_validate
#' @param precision `"counter"` (the default) to read a version 7 time to its
#'   millisecond, `"fraction"` to add the fraction in the 12 bits after it
#'   (see "Fraction").
#' @param from How text is spelled, as for [uuid_validate()]: `"text"` (the
#'   default), a style of [uuid_format()], or `"typeid"` (any prefix).
#'   `"ulid"` also reads every value as a ULID (see "ULIDs").
#' @param byte_order How bytes in `x` are laid out: `"rfc"` (the default) or
#'   `"guid"` (see [uuid_format()]).
#' @return A `POSIXct` vector with one element per UUID, in the time zone UTC.
#'   It is `NA` where `x` is `NA` (or `NULL` in a list) or not UUID text, and
#'   for UUIDs of other versions or of another variant (see "Variants").
#' @family inspection
#' @export
#' @examples
#' uuid_timestamp(c(uuid_v7(), uuid_v6(), uuid_v1(), uuid_v4(), "not a uuid"))
#'
#' # Two UUIDs made from the same instant, 2023-11-14 22:13:20.1234567 UTC:
#' t <- uuid_timestamp(c("04c29687-833b-11ee-9234-0123456789ab",
#'                       "1ee833b0-4c29-6687-9234-0123456789ab"))
#' format(t, "%Y-%m-%d %H:%M:%OS6")
#'
#' # The fraction of the millisecond, where the UUID holds one:
#' x <- with_uuid_seed(1, uuid_v7(time = 1700000000.1234567, precision = "fraction"))
#' format(uuid_timestamp(x, precision = "fraction"), "%OS7")
#'
#' # Bytes work as well as text, in either byte order.
#' uuid_timestamp(uuid_v7(2, as_raw = TRUE))
#' uuid_timestamp(uuid_parse(uuid_v1(), as = "raw", byte_order = "guid"), byte_order = "guid")
#'
#' # A ULID's millisecond, whatever its version digit:
#' uuid_timestamp("01HQ6ZJ4W3ZXKQ0B4M8N2P5R7T", from = "ulid")
uuid_timestamp <- function(x, precision = c("counter", "fraction"), from = "text",
                           byte_order = c("rfc", "guid")) {
  .Call(wrap__morvi_uuid_timestamp, x, precision, from, byte_order)
}
