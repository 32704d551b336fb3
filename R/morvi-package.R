#' morvi: fast generation and inspection of UUIDs
#'
#' Generates universally unique identifiers (UUIDs) of the versions laid down
#' in RFC 9562 and inspects UUID text. Every function works on whole vectors
#' in one native call.
#'
#' @section Generating:
#' * [uuid_v4()]: random UUIDs, 122 bits from the operating system's secure
#'   generator.
#' * [uuid_v7()]: Unix milliseconds, a counter and random bits; strictly
#'   increasing within an R session, so they sort by creation time.
#' * [uuid_v6()] and [uuid_v1()]: 100-nanosecond Gregorian time, a clock
#'   sequence and a random node identifier.
#' * [uuid_v7()] with `precision = "fraction"`: the sub-millisecond fraction
#'   of the clock in place of the counter's top bits, so that keys of
#'   several processes sort by time, as PostgreSQL 18's `uuidv7()` keys do.
#' * [uuid_v7()], [uuid_v6()] and [uuid_v1()] with `time`: UUIDs at given
#'   times.
#' * [with_uuid_seed()] and [local_uuid_seed()]: the same UUIDs in every run,
#'   from a seeded stream, for tests and examples only.
#' * [uuid_v7()] with `time`: version 7 at given times, and
#'   [uuid_v7_bounds()]: the smallest and largest version 7 UUID of each
#'   millisecond, to select a time range of keys.
#' * [uuid_v5()] and [uuid_v3()]: name-based, the SHA-1 (version 5) or MD5
#'   (version 3) digest of a namespace UUID and a name in UTF-8.
#' * [uuid_v8()]: 16 bytes of your own layout with the version 8 bits set.
#' * [uuid_nil()] and [uuid_max()]: the two fixed UUIDs.
#' * [uuid_v1_to_v6()] and [uuid_v6_to_v1()]: the same time, clock sequence
#'   and node in the other time-based layout.
#' * [uuid_random_source()]: the path of the random draws to the operating
#'   system's generator in this process.
#'
#' @section Inspecting:
#' * [uuid_validate()]: is a text a UUID?
#' * [uuid_version()]: the version number of each UUID.
#' * [uuid_parse()]: canonical text, raw bytes or a data frame of fields.
#' * [uuid_format()]: bytes (or text) as text in any of the four forms below.
#' * [uuid_timestamp()]: the creation time of version 1, 6 and 7 UUIDs.
#'
#' @section A UUID vector:
#' [as_uuid()] makes a `morvi_uuid` vector from text or bytes (and every
#' generator makes one with `as = "uuid"`): canonical text in a classed
#' character vector, exact, sorted and compared as the bytes, a column of a
#' data frame, a tibble or a data.table that base R, jsonlite and databases
#' take as text. The inspectors and [uuid_format()] take it as they take text.
#'
#' @section Accepted text forms:
#' The inspecting functions, and the `namespace` argument of [uuid_v5()] and
#' [uuid_v3()], accept four forms, with hexadecimal digits in either case:
#' * hyphenated, `"5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"`;
#' * simple, 32 digits without hyphens, `"5d3f81c2a7e44b198e630c2f9b7a41d8"`;
#' * braced, `"{5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8}"`;
#' * URN, `"urn:uuid:5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"` (the prefix in
#'   lower case only).
#'
#' No other text is a UUID: surrounding white space, other brackets or a
#' mixture of the forms are refused. The package writes the hyphenated form,
#' in lower case, unless [uuid_format()] is asked for another.
#'
#' @section UUIDs as bytes:
#' [uuid_validate()], [uuid_version()], [uuid_parse()] and [uuid_format()] also
#' take UUIDs as bytes: a list of raw vectors
#' of 16 bytes (with `NULL` for a missing one), as the generators give with
#' `as_raw = TRUE` and a database gives a blob column; a raw matrix with 16
#' rows, one UUID per column; or one raw vector of 16 bytes. Text and bytes of
#' the same UUID give the same answer.
#'
#' @section Errors:
#' Invalid arguments raise an error of class `morvi_error` whose message
#' names the argument and says what was expected, and whose call is the
#' call of the function you used.
#'
#' Arguments that name one of a few choices (`as`, `from`, `style`,
#' `byte_order`, `precision`, `version`, a TypeID `prefix`) and scalar
#' arguments (counts such as `n`, flags such as `as_raw`, `upper`, `strict`,
#' a `seed`) are read by their type alone: a plain character string, a plain
#' `TRUE` or `FALSE`, a plain number. A value with a class, a factor or a
#' string of a class of its own, is refused with a `morvi_error` naming the
#' argument, whatever its methods would answer, and none of its methods
#' runs; pass `as.character(x)` or `unclass(x)` instead. Times may be of
#' class `POSIXct` or `Date`, and the number of times is the length of the
#' vector itself, never what a `length()` method of a subclass says.
#'
#' Exhausted memory, whether in the package's native code, in R's or in
#' vctrs' allocations on the way (as in `c()`, `==`, `unique()`, `match()`
#' and `[<-` of a `morvi_uuid` vector), is one `morvi_error`, "Not enough
#' memory for this call.", whose call is the one you wrote.
#'
#' @section Processes:
#' Versions 1, 6 and 7 keep state between calls: the clock sequence of
#' versions 1 and 6, the counter of version 7. A child process made by
#' `fork()` (as [parallel::mclapply()] and [parallel::mcparallel()] make them)
#' does not continue its parent's: at its first UUID of these versions it draws
#' a new clock sequence and a new counter, and its version 7 UUIDs still sort
#' after those its parent made before the fork. Windows has no `fork()`; there
#' every R process starts afresh.
#'
#' @eval at_scale_section()
#'
#' @examples
#' ids <- with_uuid_seed(1, uuid_v7(3, time = 1700000000.123))
#' ids
#' uuid_validate(c(ids, "not-a-uuid", NA))
#' uuid_version(ids)
#' uuid_timestamp(ids)
#' uuid_parse(ids[1], as = "fields")
#'
#' # The same namespace and name give the same UUID everywhere.
#' dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
#' uuid_v5(dns, "www.example.com")
#'
#' # Errors name the argument and what was wrong with it.
#' try(uuid_parse("not-a-uuid"))
#' @keywords internal
"_PACKAGE"
