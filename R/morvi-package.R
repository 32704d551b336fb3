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
#' Invalid arguments raise an error of class `morvi_error` (and of its
#' kind, below) whose message names the argument and says what was
#' expected, and whose call is the call of the function you used.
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
#' @section Failure kinds:
#' Every failure is of one kind, and its condition has the classes
#' `c("morvi_error_<kind>", "morvi_error", "error", "condition")`, so you can
#' catch one kind by its class and let the others pass. Besides its message
#' and call it has the fields `kind` (the kind's name), `arg` (the name of
#' the argument at fault, or `NULL` when the failure is no argument's) and
#' `element` (the 1-based position of the first element at fault, or `NULL`
#' when the fault is not one element's). The messages name every element at
#' fault; `element` is the first.
#'
#' ```
#' tryCatch(uuid_v4(3, as = "text"),
#'          morvi_error_not_a_form = function(e) uuid_v4(3, as = "string"))
#' ```
#'
#' The kinds, by what they are about:
#' * `not_a_count`: a count such as `n` is not a single non-negative whole number.
#' * `count_too_large`: a count is above 2147483647.
#' * `not_a_flag`: a flag such as `as_raw` or `strict` is not `TRUE` or `FALSE`.
#' * `not_a_seed`: a `seed` is not a single whole number from -2^53 to 2^53.
#' * `not_a_choice`: a one-of-names argument (`style`, `from`, `byte_order`, ...) names none of its choices.
#' * `not_a_form`: `as` of a generator is not "string", "raw" or "uuid".
#' * `as_raw_with_form`: `as_raw = TRUE` given with an `as` other than "raw".
#' * `not_a_typeid_prefix`: a TypeID `prefix` is not one.
#' * `random_source_failed`: the operating system's random number generator failed.
#' * `clock_failed`: the system clock gave a time the UUID cannot hold.
#' * `out_of_memory`: memory ran out in the call.
#' * `too_long_vector`: an argument is longer than the call can take.
#' * `not_a_time`: `time` is not a POSIXct, Date or numeric vector.
#' * `time_missing`: `time` contains NA.
#' * `time_outside_v7`: a time lies outside the range of version 7.
#' * `time_outside_gregorian`: a time lies outside the range of versions 1 and 6.
#' * `time_length_mismatch`: `time` is not of length 1 or `n`.
#' * `not_names`: `name` is not a character vector or a list of raw vectors.
#' * `name_lengths_mismatch`: `namespace` and `name` cannot be paired by their lengths.
#' * `name_not_utf8`: a name is not valid UTF-8.
#' * `not_uuid_input`: a UUID argument is neither text nor UUID bytes.
#' * `uuid_matrix_rows_not_16`: a raw matrix of UUIDs has not 16 rows.
#' * `uuid_list_element_not_raw`: a list of UUID bytes holds something other than raw vectors and `NULL`.
#' * `uuid_bytes_not_16`: UUID bytes are not 16 bytes long.
#' * `not_uuid_text`: text is not UUID text.
#' * `uuid_missing`: a UUID argument that must be complete contains NA or `NULL`.
#' * `uuid_vector_invalid`: a `morvi_uuid` vector holds text a function changed.
#' * `not_spelled_uuid`: text is not in the spelling `from` names.
#' * `not_v1_uuid`: a UUID to convert is not of version 1.
#' * `not_v6_uuid`: a UUID to convert is not of version 6.
#' * `int64_na_half`: a UUID has a half of -2^63, which bit64 keeps as NA.
#' * `not_a_node`: `node` is not of a type that holds nodes.
#' * `node_invalid`: a `node` is not 12 hexadecimal digits or 6 bytes.
#' * `not_a_clock_seq`: `clock_seq` is not numeric.
#' * `clock_seq_invalid`: a `clock_seq` is not a whole number from 0 to 16383.
#' * `argument_length_mismatch`: a vector argument is not of length 1 or `n`.
#' * `int64_lengths_mismatch`: `msb` and `lsb` cannot be paired by their lengths.
#' * `host_state_unavailable`: the host's shared version 7 state could not be used.
#' * `not_amounts`: an amount of [uuid_collision_risk()] is not a finite number in its range.
#' * `host_scope_with_time`: `scope = "host"` given with a `time`.
#' * `fraction_of_ulid`: `precision = "fraction"` asked of ULIDs.
#' * `time_unreadable`: R cannot convert a POSIXlt `time`.
#' * `prefix_without_typeid`: `prefix` given without `from = "typeid"`.
#' * `bit64_missing`: the call needs the bit64 package, which is not installed.
#' * `not_int64`: `msb` or `lsb` is not a bit64::integer64 vector.
#' * `upper_with_style`: `upper = TRUE` with a case-sensitive `style`.
#' * `code_missing`: [with_uuid_seed()] was given no `code`.
#' * `envir_not_running`: `envir` of [local_uuid_seed()] is no running function's.
#' * `uuid_no_levels`: levels were set on a `morvi_uuid` vector.
#' * `not_a_flag_or_na`: `na.last` of `sort()` is not `TRUE`, `FALSE` or `NA`.
#' * `uuid_not_combinable`: `c()` or a comparison was given a value that does not combine with UUIDs.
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
#'
#' # Catch one kind of failure by its class.
#' tryCatch(uuid_parse("not-a-uuid"),
#'          morvi_error_not_uuid_text = function(e) paste(e$arg, e$element))
#' @keywords internal
"_PACKAGE"
