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
#'   a [`morvi_uuid`][as_uuid] vector (canonical text that sorts and compares as
#'   UUIDs). With `as` given, `as_raw` must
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
  .Call(wrap__morvi_v4_as, n, as_raw, as)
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
#' make UUIDs for tests at fixed times. The UUIDs of one call that share a
#' millisecond rise in the order of `time`, wherever they stand in it, and
#' all UUIDs of a call differ; their counter is seeded afresh in each call,
#' so UUIDs of two calls for the same millisecond do not sort by call. A call
#' with `time` leaves the session's own counter alone: a later call without
#' `time` still gives UUIDs above all those made earlier without it.
#' [uuid_v7_bounds()] gives the range of UUIDs each millisecond can hold.
#'
#' One rule turns a given time into the count a UUID holds, for every
#' function that takes `time`: the millisecond here and in
#' [uuid_v7_bounds()], the 1/4096-ms step of `precision = "fraction"`, the
#' 100-ns tick of [uuid_v6()] and [uuid_v1()]. A time given as a double
#' stands for the shortest decimal that reads back as the same double (the
#' number as it was typed or printed in full), and that decimal is floored
#' to the grid, exactly. So every time that is a whole millisecond, step or
#' tick when written in decimal gets exactly that one, even where the double
#' lies a little below it or several ticks share one double. For example,
#' `1.005` is millisecond 1005 (its double lies below 1.005), and
#' `1700000000.1234567` is the tick ending in 1234567 (the tick after it has
#' the same double) and step 1870 of its millisecond (`floor(0.4567 *
#' 4096)`). Integer seconds and `POSIXct` times follow the same rule; a
#' `Date` is its day times 86400 seconds, exactly. A time before 1970, which
#' versions 1 and 6 take back to 1582-10-15, floors to the earlier tick.
#' [uuid_timestamp()] reads back a time that the rule maps to the same
#' count, so `uuid_v7(time = uuid_timestamp(x))` lands on the millisecond of
#' `x` again.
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
#' With `time`, the fraction comes from each given time, by the rule of
#' "Given times", and UUIDs of one call that share a step rise in the order
#' of `time`. A double near the present resolves about 0.24 microseconds,
#' one step, so a time computed in R carries its fraction to about a step.
#'
#' From the clock, each key takes a step of its own, so keys run ahead of
#' the clock while a process makes them faster than one per step, 4,096 per
#' millisecond, and the clock catches up once it makes them more slowly.
#' `uuid_v7(1e6, precision = "fraction")` takes 10^6 steps, 244 ms of them,
#' so its last key can stand up to 244 ms ahead of the clock, less the time
#' the keys took to make. On one machine (15 cores shared with other work)
#' that call took 1.0 to 1.2 s and its last key read 0.1 ms behind the clock
#' when the call returned; with `as_raw = TRUE` the call took 0.40 to 0.46 s
#' and its last key read 121 to 128 ms ahead.
#'
#' @section Host scope:
#' With `scope = "host"` the UUIDs of every process of the user on this host
#' form one order: each UUID is greater than every UUID made before it with
#' `scope = "host"` anywhere on the host, by forked workers, a PSOCK
#' cluster, `future` sessions or separate R sessions alike, with either
#' precision. The processes share one 64-bit state in memory that only the
#' user can map, `/dev/shm/morvi-v7-host.<uid>` (mode 0600; the environment
#' variable `MORVI_HOST_STATE_DIR`, read when a process first maps the state,
#' names another directory, for instance one that several containers share).
#' It is made at the first use, outlives the processes that use it, needs
#' no server and is updated by one atomic compare-and-swap per UUID, so a
#' process killed at any moment leaves it usable. A clock that steps back or
#' stands still never breaks the order: the UUIDs then count on from the
#' last one of the host.
#'
#' Each UUID takes the millisecond and the 16 bits after it (with the
#' counter, the top of the counter from a random start in each millisecond;
#' with the fraction, the step of the clock and a count of 4 bits within it)
#' from the shared state; the other 58 bits are random. Past 32768 to 65536
#' UUIDs in one millisecond with the counter (from its random start), or 16
#' in one step with the fraction, the UUIDs run ahead of the clock, as the
#' session's counter does when it overflows. Inside [with_uuid_seed()] the
#' random bits come from the seed, but the positions come from the host, so
#' host-scope UUIDs are never reproducible.
#'
#' The host scope and the session's own order are separate: UUIDs made with
#' `scope = "process"` are not ordered against those made with `scope =
#' "host"`. Given times are not part of it (`time` must be `NULL`): they are
#' ordered within their call only. Where the shared state cannot be had (a
#' file of that name that belongs to another user or grants others access,
#' a platform without the form: only Linux has it today), the call fails with
#' a `morvi_error` of kind `"host_state_unavailable"` that says why; it never
#' falls back to the session's order.
#'
#' @inheritParams uuid_v4
#' @param time `NULL` (the default) for the clock's time, or the times of the
#'   UUIDs: a `POSIXct` vector, a `Date` vector (midnight UTC of each day),
#'   or a numeric vector (double or integer) of seconds since 1970-01-01
#'   00:00:00 UTC, of length 1 (the same time for all) or `n`.
#'   When `time` is given and `n` is not, `n` is `length(time)`. Each time
#'   is floored to its millisecond (or step) by the rule of "Given times".
#'   `NA`, times before 1970 and times past the 48-bit millisecond field
#'   (after 10889-08-02 05:31:50.655 UTC) are errors that name the element,
#'   and so is a clock that reads past that field.
#' @param precision What the 12 bits after the millisecond hold: `"counter"`
#'   (the default) for the top of the counter, `"fraction"` for the fraction
#'   of the millisecond (see "Precision").
#' @param scope `"process"` (the default) for UUIDs in the order of this R
#'   session, `"host"` for one order across every process of the user on
#'   this host (see "Host scope").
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
#' # The rule for given times: the decimal as written, floored to the grid.
#' substr(uuid_v7(time = 1.005), 1, 13)               # millisecond 1005, hex 3ed
#' substr(uuid_v6(time = 1700000000.1234567), 1, 18)  # tick ...1234567, hex ...687
#'
#' # The fraction of the millisecond, for keys that sort across processes.
#' x <- uuid_v7(2, precision = "fraction")
#' format(uuid_timestamp(x, precision = "fraction"), "%H:%M:%OS6")
#'
#' # One order across the workers of a host (Linux):
#' \dontrun{
#' keys <- parallel::mclapply(1:4, function(i) uuid_v7(3, scope = "host"))
#' }
#'
#' # Reproducible UUIDs at fixed times, for tests and documents:
#' with_uuid_seed(1, uuid_v7(time = 1700000000.123 + 0:1))
uuid_v7 <- function(n = 1L, as_raw = FALSE, time = NULL, as = NULL,
                    precision = c("counter", "fraction"), scope = c("process", "host")) {
  .Call(wrap__morvi_uuid_v7, n, as_raw, time, as, precision, scope, missing(n))
}

#' Time-ordered UUIDs from Gregorian time (version 6)
#'
#' Generates version 6 UUIDs: a 60-bit count of 100-nanosecond intervals since
#' 1582-10-15 00:00:00 UTC, most significant bits first, a 14-bit clock
#' sequence and a 48-bit node identifier. Unless `node` is given, the node is
#' random, fresh for every UUID, with its multicast bit set as RFC 9562
#' prescribes for random nodes; no network address is read. Unless
#' `clock_seq` is given, the clock sequence starts at a random value in each R
#' session and rises by one with every version 1 or 6 UUID, so UUIDs made
#' within one clock tick still differ.
#'
#' Version 6 holds the same fields as version 1 with the time stored in an
#' order that makes the text sort by time. For new systems RFC 9562 recommends
#' version 7 ([uuid_v7()]). [uuid_timestamp()] recovers the time.
#'
#' @section Given times:
#' With `time`, each UUID carries that time's 100-nanosecond tick instead of
#' the clock's, for instance to backfill keys of rows made earlier, or to
#' make UUIDs for tests at fixed times. Each time is floored to its tick by
#' the rule of [uuid_v7()]'s "Given times" (its shortest decimal, floored),
#' so that `1700000000.1234567` is the tick ending in 1234567 and
#' [uuid_timestamp()] gives back a time of the same tick. The clock sequence of such a call is drawn at random for the call
#' and rises by one per UUID; the session's clock sequence is left alone.
#' Versions 1 and 6 made at the same times convert into each other with
#' [uuid_v1_to_v6()].
#'
#' @section Node and clock sequence:
#' `node` and `clock_seq` fix those fields, to make again the UUIDs another
#' system made, or to stamp a machine's own identity into its keys. With
#' `time`, `node` and `clock_seq` all given, each UUID is fully determined:
#' exactly those three fields, the same bytes that Python's
#' `uuid.uuid1(node, clock_seq)` and npm `uuid`'s `v1()` and `v6()` with
#' `node`, `clockseq`, `msecs` and `nsecs` make for that time, so the same
#' three given twice give the same UUID twice. A given node is taken as it
#' is: its multicast bit is the caller's to choose (RFC 9562 section 6.10
#' keeps the bit clear for a network card's address and set for any other
#' node).
#'
#' A call that fixes the clock sequence and takes the clock's time cannot
#' change the sequence when the clock stands still or goes back, so the tick
#' steps on instead, as RFC 9562 allows: each such UUID of the session takes
#' the clock's tick, or the one after the last such tick if the clock has not
#' passed it, so these UUIDs never repeat and those of one call rise strictly
#' in call order. A call that gives its own clock sequence leaves the
#' session's alone; one that gives only `node` draws on the session's
#' sequence as calls without it do.
#'
#' Beside morvi: Python's `uuid.uuid1(node, clock_seq)` reads the clock
#' itself (so a time of one's own means replacing `time.time_ns()`), and its
#' version 6, `uuid.uuid6()`, arrived in Python 3.14; npm `uuid`'s `v1()` and
#' `v6()` take `node` as 6 bytes, `clockseq`, `msecs` and `nsecs` (the 100 ns
#' ticks within the millisecond); Go's `uuid` package sets the node
#' and the clock sequence for the whole process with `SetNodeID()` and
#' `SetClockSequence()`. The R packages `uuid` and `ids` take neither.
#'
#' @inheritParams uuid_v4
#' @param time `NULL` (the default) for the clock's time, or the times of the
#'   UUIDs, as for [uuid_v7()]: a `POSIXct` vector or seconds since
#'   1970-01-01 00:00:00 UTC, of length 1 or `n`; without `n`, one UUID per
#'   time, each floored to its tick by the rule of [uuid_v7()]'s "Given
#'   times". The range is that of the 60-bit tick field, from 1582-10-15
#'   00:00:00 UTC to 5236-03-31 21:21:00.684 UTC; `NA` and times outside it
#'   are errors that name the element, and so is a clock that reads past it.
#' @param node `NULL` (the default) for a fresh random node per UUID, or the
#'   nodes: a character vector of 12 hexadecimal digits each, in either case,
#'   bare or in six pairs joined by `:` or by `-` (`"01:23:45:67:89:ab"`), a
#'   raw vector of 6 bytes (one node), or a list of such raw vectors; of
#'   length 1 (the same node for all) or `n`.
#' @param clock_seq `NULL` (the default) for the drawn clock sequence, or
#'   the clock sequences: whole numbers from 0 to 16383, integer or double,
#'   of length 1 or `n`. Without `n`, one UUID per element of the longest of
#'   `time`, `node` and `clock_seq`. A `node` or `clock_seq` that is not one
#'   of these, `NA` included, is an error that names the element.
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
#'
#' # Fully determined: a time, a node and a clock sequence of one's own.
#' uuid_v6(time = 1700000000.1234567, node = "01:23:45:67:89:ab", clock_seq = 4660)
#'
#' # A machine's node in every key, the clock sequence drawn:
#' uuid_v6(3, node = "02005e1000aa")
uuid_v6 <- function(n = 1L, as_raw = FALSE, as = NULL, time = NULL, node = NULL,
                    clock_seq = NULL) {
  .Call(wrap__morvi_uuid_v6, n, as_raw, as, time, node, clock_seq, missing(n))
}

#' Time-based UUIDs (version 1)
#'
#' Generates version 1 UUIDs: a 60-bit count of 100-nanosecond intervals since
#' 1582-10-15 00:00:00 UTC, least significant bits first, a 14-bit clock
#' sequence and a 48-bit node identifier. As in [uuid_v6()], unless `node` is
#' given the node is random and fresh for every UUID (multicast bit set; no
#' network address is read), and unless `clock_seq` is given the clock
#' sequence, shared with version 6, rises by one with every UUID.
#'
#' Version 1 is the legacy time-based layout; its text does not sort by time.
#' Prefer [uuid_v7()] or [uuid_v6()] unless a system asks for version 1.
#' [uuid_timestamp()] recovers the time.
#'
#' @inheritSection uuid_v6 Given times
#' @inheritSection uuid_v6 Node and clock sequence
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
#'
#' # The UUID that Python's uuid.uuid1(0x0123456789ab, 4660) makes at that time:
#' uuid_v1(time = 1700000000.1234567, node = "0123456789ab", clock_seq = 4660)
uuid_v1 <- function(n = 1L, as_raw = FALSE, as = NULL, time = NULL, node = NULL,
                    clock_seq = NULL) {
  .Call(wrap__morvi_uuid_v1, n, as_raw, as, time, node, clock_seq, missing(n))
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
uuid_nil <- function(as_raw = FALSE, as = NULL) .Call(wrap__morvi_uuid_nil, as_raw, as)

#' @rdname uuid_nil
#' @export
uuid_max <- function(as_raw = FALSE, as = NULL) .Call(wrap__morvi_uuid_max, as_raw, as)
