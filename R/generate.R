#' Random UUIDs (version 4)
#'
#' Generates version 4 UUIDs: 122 random bits, with the version and variant
#' bits of RFC 9562 in the remaining six. Every UUID is one fresh request of
#' 16 bytes to the operating system's cryptographically secure random
#' generator; nothing is drawn ahead or kept between calls, and R's own random
#' number generator and seed are neither used nor changed.
#'
#' @param n The number of UUIDs, a single non-negative whole number. With
#'   `n = 0` the result is empty.
#' @param as_raw `FALSE` (the default) for canonical text, `TRUE` for raw bytes.
#' @param as The form of the result, which `as_raw` chooses when `as` is left
#'   `NULL`: `"string"` for canonical text, `"raw"` for raw bytes, `"uuid"` for
#'   a compact [`morvi_uuid`][as_uuid] vector. With `as` given, `as_raw` must
#'   be left `FALSE` (or be `TRUE` with `as = "raw"`).
#' @return With `as_raw = FALSE`, a character vector of length `n` holding
#'   canonical texts: 36 characters, lower-case hexadecimal digits in groups of
#'   8, 4, 4, 4 and 12 joined by hyphens. With `as_raw = TRUE`, a list of `n`
#'   raw vectors of 16 bytes each, the most significant byte first. With
#'   `as = "uuid"`, a `morvi_uuid` vector of length `n`.
#' @family generators
#' @export
#' @examples
#' uuid_v4()
#' uuid_v4(3)
#' # The same three in every run: predictable, for examples and tests only.
#' with_uuid_seed(1, uuid_v4(3))
#' uuid_v4(1, as_raw = TRUE)
#' uuid_v4(3, as = "uuid")
#' uuid_v4(0)
uuid_v4 <- function(n = 1L, as_raw = FALSE, as = NULL) {
  if (is.null(as)) .Call(wrap__morvi_v4, n, as_raw) else .Call(wrap__morvi_v4_as, n, as_raw, as)
}

#' Time-ordered UUIDs from Unix time (version 7)
#'
#' Generates version 7 UUIDs: a 48-bit count of milliseconds since
#' 1970-01-01 00:00:00 UTC, a 42-bit counter and 32 random bits. The counter is
#' reseeded with random bits whenever the millisecond moves on and counts up
#' within a millisecond, so the UUIDs made in one R session are strictly
#' increasing, as bytes and as text, even when many fall in the same
#' millisecond or the system clock is set back. Their text sorts by creation
#' time, which suits them as database keys.
#'
#' [uuid_timestamp()] recovers the millisecond.
#'
#' @section Given times:
#' With `time`, each UUID carries that time's millisecond instead of the
#' clock's, for instance to key rows by when they were really made, or to
#' make UUIDs for tests at fixed times. Each time is floored to its
#' millisecond: the last millisecond whose own time is not after it, so that
#' `uuid_timestamp(uuid_v7(time = t))` gives back `t` when `t` is a whole
#' millisecond (as `1.005` is meant to be, though the double lies a little
#' below it). The UUIDs of one call that share a millisecond rise in the
#' order of `time`, wherever they stand in it, and all UUIDs of a call
#' differ; their counter is seeded afresh in each call, so UUIDs of two calls
#' for the same millisecond do not sort by call. A call with `time` leaves
#' the session's own counter alone: a later call without `time` still gives
#' UUIDs above all those made earlier without it. [uuid_v7_bounds()] gives
#' the range of UUIDs each millisecond can hold.
#'
#' @section Precision:
#' With `precision = "counter"` (the default) the 12 bits after the
#' millisecond are the top of the counter (RFC 9562 section 6.2 method 1).
#' With `precision = "fraction"` they hold the fraction of the millisecond
#' at which the clock was read, in steps of 1/4096 ms (about 244 ns; RFC
#' 9562 section 6.2 method 3), and the remaining 62 bits are fresh random
#' bits. The UUIDs of a session still increase strictly: when the clock has
#' not moved on by a step since the last UUID (or went back), the fraction
#' steps on from the last one, into the next millisecond if need be.
#' [uuid_timestamp()]`(x, precision = "fraction")` reads the time back to the
#' step.
#'
#' The fraction is what orders keys across processes. With the counter, the
#' UUIDs that two processes make in the same millisecond interleave at
#' random once sorted, since each process starts its counter at a random
#' value. With the fraction, UUIDs of different processes, or of different
#' hosts whose clocks agree, sort by the time they were made to within about
#' a quarter of a microsecond; only UUIDs of the same step stay in random
#' order between processes. PostgreSQL 18's `uuidv7()` lays its keys out
#' the same way (12 bits of sub-millisecond fraction, then random bits), so
#' keys of both kinds in one table sort together by the time they were made.
#' Keys made with the counter mix with them to the millisecond only.
#' Both settings draw on one state per session, so UUIDs made with either
#' increase together.
#'
#' With `time`, the fraction comes from each given time: its 12 bits are
#' `floor(f * 4096)` for the fraction `f` of its millisecond, by the same
#' flooring as the millisecond, and UUIDs of one call that share a step rise
#' in the order of `time`. A double near the present resolves about 0.24
#' microseconds, one step, so a time computed in R carries its fraction to
#' about a step.
#'
#' @inheritParams uuid_v4
#' @param time `NULL` (the default) for the clock's time, or the times of the
#'   UUIDs: a `POSIXct` vector, a `Date` vector (midnight UTC of each day),
#'   or a numeric vector (double or integer) of seconds since 1970-01-01
#'   00:00:00 UTC, of length 1 (the same time for all) or `n`.
#'   When `time` is given and `n` is not, `n` is `length(time)`. `NA`, times
#'   before 1970 and times past the 48-bit millisecond field (after
#'   10889-08-02 05:31:50.655 UTC) are errors that name the element.
#' @param precision What the 12 bits after the millisecond hold: `"counter"`
#'   (the default) for the top of the counter, `"fraction"` for the fraction
#'   of the millisecond (see "Precision").
#' @inherit uuid_v4 return
#' @family generators
#' @export
#' @examples
#' ids <- uuid_v7(5)
#' ids
#' identical(ids, sort(ids))
#' uuid_timestamp(ids[1])
#'
#' # At given times: backfilled rows keep their own creation time.
#' made <- as.POSIXct(c("2024-05-01 09:30:00.250", "2023-01-15 17:00:00"), tz = "UTC")
#' backfill <- with_uuid_seed(1, uuid_v7(time = made))
#' backfill
#' format(uuid_timestamp(backfill), "%Y-%m-%d %H:%M:%OS3")
#'
#' # Three UUIDs of one millisecond rise in call order.
#' with_uuid_seed(1, uuid_v7(3, time = 1700000000.123))
#'
#' # The fraction of the millisecond, for keys that sort across processes.
#' x <- uuid_v7(2, precision = "fraction")
#' format(uuid_timestamp(x, precision = "fraction"), "%H:%M:%OS6")
#'
#' # Reproducible UUIDs at fixed times, for tests and documents:
#' with_uuid_seed(1, uuid_v7(time = 1700000000.123 + 0:1))
uuid_v7 <- function(n = 1L, as_raw = FALSE, time = NULL, as = NULL,
                    precision = c("counter", "fraction")) {
  # The common calls go to their routine at once (see time_based_uuids()).
  if (is.null(as) && is.null(time) && missing(precision)) return(.Call(wrap__morvi_v7, n, as_raw))
  precision <- check_choice(precision, c("counter", "fraction"), "precision")
  if (is.null(as) && is.null(time)) {
    if (precision == "counter") return(.Call(wrap__morvi_v7, n, as_raw))
    return(.Call(wrap__morvi_v7_fraction, n, as_raw))
  }
  if (precision == "fraction") {
    return(time_based_uuids("v7_fraction", NULL, "v7_fraction_at", n, missing(n), as_raw, as, time,
                            sys.call()))
  }
  time_based_uuids("v7", "v7_uuid", "v7_at", n, missing(n), as_raw, as, time, sys.call())
}

# The body of uuid_v7(), uuid_v6() and uuid_v1(), given the names of the
# generator's native routines (time_routine()): `clock` makes UUIDs at the
# clock's time as text or bytes, `vector` makes them as a morvi_uuid vector
# (NULL where the generator has no such routine: they are then made as text
# and classed), `at` makes them at given times. `call` is the
# exported function's call, which the argument checks here name; a native
# failure finds it for itself (exported_call()). The arguments go to the
# routines as they are, never rebound, so that nothing forces a value that is
# itself a promise. A call of R costs about a microsecond, as much as a
# UUID: the exported functions send their most common call, text or bytes at
# the clock's time, to its routine at once, and this one makes no call that
# its case does not need.
time_based_uuids <- function(clock, vector, at, n, n_missing, as_raw, as, time, call) {
  form <- if (is.null(as)) NULL else generated_form(as_raw, as, call)
  if (!is.null(time)) {
    if (n_missing) n <- length(time)
    return(as_generated(time_routine(at, n, form_as_raw(as_raw, form), as_seconds(time)), form))
  }
  if (is.null(form)) return(time_routine(clock, n, as_raw))
  if (form == "uuid" && !is.null(vector)) return(time_routine(vector, n))
  as_generated(time_routine(clock, n, form == "raw"), form)
}

# The time-based routines by name (morvi_<name>). Each .Call is written out
# with its own arguments, so that R CMD check can match it with the
# registered routine; an argument a routine does not take is left missing.
time_routine <- function(name, n, as_raw, time) {
  switch(name,
         v7 = .Call(wrap__morvi_v7, n, as_raw), v7_uuid = .Call(wrap__morvi_v7_uuid, n),
         v7_at = .Call(wrap__morvi_v7_at, n, as_raw, time),
         v7_fraction = .Call(wrap__morvi_v7_fraction, n, as_raw),
         v7_fraction_at = .Call(wrap__morvi_v7_fraction_at, n, as_raw, time),
         v6 = .Call(wrap__morvi_v6, n, as_raw), v6_uuid = .Call(wrap__morvi_v6_uuid, n),
         v6_at = .Call(wrap__morvi_v6_at, n, as_raw, time),
         v1 = .Call(wrap__morvi_v1, n, as_raw), v1_uuid = .Call(wrap__morvi_v1_uuid, n),
         v1_at = .Call(wrap__morvi_v1_at, n, as_raw, time))
}

#' Time-ordered UUIDs from Gregorian time (version 6)
#'
#' Generates version 6 UUIDs: a 60-bit count of 100-nanosecond intervals since
#' 1582-10-15 00:00:00 UTC, most significant bits first, a 14-bit clock
#' sequence and a 48-bit node identifier. The node is random, fresh for every
#' UUID, with its multicast bit set as RFC 9562 prescribes for random nodes; no
#' network address is read. The clock sequence starts at a random value in
#' each R session and rises by one with every version 1 or 6 UUID, so UUIDs
#' made within one clock tick still differ.
#'
#' Version 6 holds the same fields as version 1 with the time stored in an
#' order that makes the text sort by time. For new systems RFC 9562 recommends
#' version 7 ([uuid_v7()]). [uuid_timestamp()] recovers the time.
#'
#' @section Given times:
#' With `time`, each UUID carries that time's 100-nanosecond tick instead of
#' the clock's, for instance to backfill keys of rows made earlier, or to
#' make UUIDs for tests at fixed times. Each time is floored to its tick as
#' [uuid_v7()] floors to the millisecond: the last tick whose own time is not
#' after it, so that [uuid_timestamp()] gives back a time that is a whole
#' tick. The clock sequence of such a call is drawn at random for the call
#' and rises by one per UUID; the session's clock sequence is left alone.
#' Versions 1 and 6 made at the same times convert into each other with
#' [uuid_v1_to_v6()].
#'
#' @inheritParams uuid_v4
#' @param time `NULL` (the default) for the clock's time, or the times of the
#'   UUIDs, as for [uuid_v7()]: a `POSIXct` vector or seconds since
#'   1970-01-01 00:00:00 UTC, of length 1 or `n`; without `n`, one UUID per
#'   time. The range is that of the 60-bit tick field, from 1582-10-15
#'   00:00:00 UTC to 5236-03-31 21:21:00.684 UTC; `NA` and times outside it
#'   are errors that name the element.
#' @inherit uuid_v4 return
#' @family generators
#' @export
#' @examples
#' uuid_v6(3)
#' uuid_timestamp(uuid_v6())
#'
#' # Backfilled keys at the times their rows were made:
#' made <- as.POSIXct(c("1999-12-31 23:59:59.9999999", "2024-05-01 09:30:00"), tz = "UTC")
#' ids <- with_uuid_seed(1, uuid_v6(time = made))
#' ids
#' format(uuid_timestamp(ids), "%Y-%m-%d %H:%M:%OS6")
uuid_v6 <- function(n = 1L, as_raw = FALSE, as = NULL, time = NULL) {
  if (is.null(as) && is.null(time)) return(.Call(wrap__morvi_v6, n, as_raw))
  time_based_uuids("v6", "v6_uuid", "v6_at", n, missing(n), as_raw, as, time, sys.call())
}

#' Time-based UUIDs (version 1)
#'
#' Generates version 1 UUIDs: a 60-bit count of 100-nanosecond intervals since
#' 1582-10-15 00:00:00 UTC, least significant bits first, a 14-bit clock
#' sequence and a 48-bit node identifier. As in [uuid_v6()], the node is
#' random and fresh for every UUID (multicast bit set; no network address is
#' read), and the clock sequence, shared with version 6, rises by one with
#' every UUID.
#'
#' Version 1 is the legacy time-based layout; its text does not sort by time.
#' Prefer [uuid_v7()] or [uuid_v6()] unless a system asks for version 1.
#' [uuid_timestamp()] recovers the time.
#'
#' @inheritSection uuid_v6 Given times
#' @inheritParams uuid_v6
#' @inherit uuid_v4 return
#' @family generators
#' @export
#' @examples
#' uuid_v1(3)
#' uuid_timestamp(uuid_v1())
#'
#' # At a given time, and the same time in version 6:
#' v1 <- with_uuid_seed(1, uuid_v1(time = 1700000000.1234567))
#' v1
#' uuid_v1_to_v6(v1)
uuid_v1 <- function(n = 1L, as_raw = FALSE, as = NULL, time = NULL) {
  if (is.null(as) && is.null(time)) return(.Call(wrap__morvi_v1, n, as_raw))
  time_based_uuids("v1", "v1_uuid", "v1_at", n, missing(n), as_raw, as, time, sys.call())
}

#' The nil and max UUIDs
#'
#' `uuid_nil()` returns the nil UUID, all 128 bits zero, and `uuid_max()` the
#' max UUID, all 128 bits one. Both are valid UUID text for [uuid_validate()]
#' and often stand for "no UUID" or "any UUID" where `NA` cannot be stored.
#'
#' @inheritParams uuid_v4
#' @return With `as_raw = FALSE`, one canonical text:
#'   `"00000000-0000-0000-0000-000000000000"` or
#'   `"ffffffff-ffff-ffff-ffff-ffffffffffff"`. With `as_raw = TRUE`, one raw
#'   vector of 16 bytes, not wrapped in a list. With `as = "uuid"`, a
#'   `morvi_uuid` vector of length 1.
#' @family generators
#' @export
#' @examples
#' uuid_nil()
#' uuid_max()
#' uuid_nil(as_raw = TRUE)
uuid_nil <- function(as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_nil, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") return(uuid_fixed(0))
  .Call(wrap__morvi_nil, as == "raw")
}

#' @rdname uuid_nil
#' @export
uuid_max <- function(as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_max, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") return(uuid_fixed(1))
  .Call(wrap__morvi_max, as == "raw")
}
