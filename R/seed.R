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
#' The bytes are the keystream of ChaCha20 as RFC 8439 defines it, for the
#' 256-bit key whose first 8 bytes hold `seed` as a 64-bit two's-complement
#' integer, least significant byte first, and whose other 24 bytes are zero,
#' with a zero nonce and the block counter starting at 0. The generators
#' draw from it as they draw from the operating system: 16 bytes per
#' version 4 UUID, for instance.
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
    abort_arg(paste0("`envir` must be the environment of a running function, not ",
                     if (identical(envir, globalenv())) "the global environment"
                     else describe(envir), "."), sys.call())
  }
  depth <- .Call(wrap__morvi_seed_open, seed)
  close <- function() .Call(wrap__morvi_seed_close, depth)
  do.call(base::on.exit, list(as.call(list(close)), TRUE, FALSE), envir = envir)
  invisible(seed)
}
