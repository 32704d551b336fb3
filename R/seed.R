#' Reproducible UUIDs for tests and examples
#'
#' Inside `with_uuid_seed()`, and from `local_uuid_seed()` until the function
#' that called it returns, every random bit that morvi's generators draw
#' comes from a deterministic stream keyed by `seed` instead of the
#' operating system: the 122 random bits of [uuid_v4()], the nodes and clock
#' sequences of [uuid_v1()] and [uuid_v6()], and the counter seeds and random
#' bits of [uuid_v7()]. The same seed gives the same UUIDs in every R process,
#' on every platform and with every version of morvi that documents this
#' stream; [uuid_random_source()] says `"seeded"` there.
#'
#' **Seeded UUIDs are predictable.** Anyone who knows or guesses the seed can
#' make the same UUIDs. Use them for tests, examples and documents only,
#' never as keys, tokens or anything that must not be guessed.
#'
#' @section What stays the same:
#' UUIDs made from the clock still carry the clock's time: `uuid_v7()`,
#' `uuid_v6()` and `uuid_v1()` without `time` differ from run to run even in
#' a seeded scope, and they continue the session's own counter and clock
#' sequence, but their random bits are the stream's: two processes with the
#' same seed that make UUIDs in the same millisecond (or 100 ns tick) can
#' make the same ones. UUIDs at given times (`time =`) and [uuid_v4()] are fully
#' reproducible. Name-based UUIDs ([uuid_v5()], [uuid_v3()]) draw nothing
#' and are the same anyway. R's own random number generator and
#' `set.seed()` are neither used nor changed.
#'
#' @section Scopes:
#' Scopes nest: an inner scope draws from its own seed's stream, and when it
#' ends the outer one continues where it stopped. A scope ends when its code
#' finishes, also by an error or an interrupt. Only the R session's own
#' thread draws from the stream: a child process forked inside a scope (as
#' by `parallel::mclapply()`) and any other thread draw from the operating
#' system. Nothing else turns the stream on: no option and no environment
#' variable.
#'
#' @section The stream:
#' The bytes are the keystream of ChaCha20 as RFC 8439 defines it (section
#' 2.4, the cipher applied to zeros): the key is 32 bytes, the first 8 holding
#' `seed` as a 64-bit two's-complement integer, least significant byte first,
#' the other 24 zero; the nonce is 12 zero bytes and the block counter starts
#' at 0. Seed 0 thus gives the keystream of the all-zero key, which starts
#' `76 b8 e0 ad a0 f1 3d 90 40 5d 6a e5 53 86 bd 28`.
#'
#' Each call draws from the stream in turn, taking its bytes one after the
#' other and skipping none, and the next call in the same scope goes on where
#' the last one stopped. Numbers drawn are read big-endian (the first byte
#' the most significant), so the stream's bytes stand in each UUID in the
#' order drawn, except where a field is written over them. Byte 0 is a UUID's
#' first byte, bit 7 its highest bit; "version" and "variant" below mean that
#' the high four bits of byte 6 become the version and the high two bits of
#' byte 8 become `10`.
#'
#' - [uuid_v4()]: 16 bytes per UUID, in order, version 4 and variant over
#'   them. `with_uuid_seed(0, uuid_v4(1))` is
#'   `76b8e0ad-a0f1-4d90-805d-6ae55386bd28`.
#' - [uuid_v1()] and [uuid_v6()] at given times: the UUIDs in input order,
#'   each drawing 16 bytes of which the first 6, with bit 0 of the first set,
#'   are its node (bytes 10 to 15); the first UUID of the call then draws 2
#'   more, a number `s`, and the call's UUID `i` (from 0) has the clock
#'   sequence `(s + i) mod 2^14` in the low 14 bits of bytes 8 and 9.
#' - [uuid_v1()] and [uuid_v6()] from the clock: the node as above; the
#'   clock sequence is the session's, drawn in the same way (2 bytes after
#'   the node) only by the session's first such UUID and counted on by one per
#'   UUID after it.
#' - [uuid_v7()] at given times: the UUIDs in order of their millisecond, and
#'   within one millisecond in input order, each drawing 16 bytes. The first
#'   UUID of a millisecond is its draw with the millisecond written over
#'   bytes 0 to 5 (big-endian), version 7, bit 3 of byte 6 cleared (the top
#'   of the 42-bit counter in bytes 6 to 11 under version and variant) and
#'   variant. Each next UUID of the same millisecond has the counter of the
#'   one before plus one, and bytes 12 to 15 of its own draw as its bytes 12
#'   to 15.
#' - [uuid_v7()] from the clock: when the counter starts afresh (a new
#'   millisecond, or a counter at its end) it takes the last 41 bits of an
#'   8-byte draw; then each UUID draws 16 bytes, of which bytes 12 to 15 are
#'   its bytes 12 to 15.
#' - [uuid_v7()] with `precision = "fraction"` from the clock: 8 bytes per
#'   UUID, which are its bytes 8 to 15 with the variant over them.
#' - [uuid_v7()] with `precision = "fraction"` at given times: the UUIDs in
#'   order of their 1/4096 ms step, and within one step in input order, each
#'   drawing 8 bytes, a number `d`. The first UUID of a step holds
#'   `d mod 2^61` in the 62 bits after the variant (its bytes 8 to 15 are the
#'   draw with bits 7 to 5 of byte 8 set to `100`); each next UUID of the
#'   same step holds the value of the one before plus `1 + (d mod 2^29)`.
#'
#' @param seed A single whole number from -2^53 to 2^53 (integer or
#'   double).
#' @param code Code to run with the seeded stream.
#' @param envir The environment of a running function; the stream serves
#'   until that function returns. By default the caller of
#'   `local_uuid_seed()`.
#' @return `with_uuid_seed()` returns the value of `code`;
#'   `local_uuid_seed()` returns `seed`, invisibly.
#' @seealso [uuid_random_source()]
#' @export
#' @examples
#' with_uuid_seed(42, uuid_v4(3))
#' with_uuid_seed(42, uuid_v4(3))  # the same again
#'
#' # Version 7 keys at fixed times, the same in every run:
#' with_uuid_seed(1, uuid_v7(time = as.POSIXct("2024-05-01", tz = "UTC") + 0:2))
#'
#' # Within a function, until it returns:
#' fixture <- function() {
#'   local_uuid_seed(7)
#'   data.frame(id = uuid_v4(2), value = 1:2)
#' }
#' identical(fixture(), fixture())
with_uuid_seed <- function(seed, code) {
  # Checked before the scope opens: without code there is nothing to run.
  if (missing(code)) {
    abort_kind("code_missing", sys.call(), "code")
  }
  depth <- .Call(wrap__morvi_seed_open, seed)
  on.exit(.Call(wrap__morvi_seed_close, depth), add = TRUE)
  force(code)
}

#' @rdname with_uuid_seed
#' @export
local_uuid_seed <- function(seed, envir = parent.frame()) {
  running <- FALSE
  for (frame in sys.frames()) running <- running || identical(frame, envir)
  if (!running) {
    abort_kind("envir_not_running", sys.call(), "envir", envir)
  }
  depth <- .Call(wrap__morvi_seed_open, seed)
  close <- function() .Call(wrap__morvi_seed_close, depth)
  do.call(base::on.exit, list(as.call(list(close)), TRUE, FALSE), envir = envir)
  invisible(seed)
}
