#' Creation time of time-based UUIDs
#'
#' Reads the time stored in version 1, 6 and 7 UUIDs: the moment the
#' generating machine's clock gave when the UUID was made.
#'
#' * Versions 1 and 6 hold a count of 100-nanosecond intervals since
#'   1582-10-15 00:00:00 UTC, the start of the Gregorian calendar.
#' * Version 7 holds milliseconds since 1970-01-01 00:00:00 UTC.
#'
#' The whole seconds and the fraction are decoded separately and exactly, and
#' only their sum is rounded to a double. A `POSIXct` value near the present
#' resolves about a quarter of a microsecond, so the last of the seven decimal
#' places of a version 1 or 6 time may be off by one, while a version 7 time
#' is the nearest double to its millisecond. A version 7 UUID made while many
#' others were made in the same millisecond may carry a time that runs a
#' little ahead of the clock, since the generator keeps its UUIDs increasing.
#'
#' @inheritParams uuid_validate
#' @return A `POSIXct` vector as long as `x`, in the time zone UTC. It is `NA`
#'   where `x` is `NA` or not UUID text, and for UUIDs of other versions.
#'   UUIDs of a variant other than that of RFC 9562 carry no version field
#'   and give `NA` as well.
#' @family inspection
#' @export
#' @examples
#' uuid_timestamp(c(uuid_v7(), uuid_v6(), uuid_v1(), uuid_v4(), "not a uuid"))
#'
#' # Two UUIDs made from the same instant, 2023-11-14 22:13:20.1234567 UTC:
#' t <- uuid_timestamp(c("04c29687-833b-11ee-9234-0123456789ab",
#'                       "1ee833b0-4c29-6687-9234-0123456789ab"))
#' format(t, "%Y-%m-%d %H:%M:%OS6")
uuid_timestamp <- function(x) {
  x <- check_text(x, "x")
  seconds <- rep(NA_real_, length(x))
  present <- which(!is.na(x))
  valid <- uuid_core_validate(if (length(present) == length(x)) x else x[present])
  at <- present[valid]
  if (length(at) > 0L) {
    words <- uuid_words(if (length(at) == length(x)) x else x[at])
    version <- words[4L, ] %/% 4096L
    rfc <- words[5L, ] %/% 16384L == 2L
    unix <- which(rfc & version == 7L)
    gregorian <- which(rfc & (version == 1L | version == 6L))
    if (length(unix) > 0L) {
      seconds[at[unix]] <- unix_ms(words[, unix, drop = FALSE]) / 1000
    }
    if (length(gregorian) > 0L) {
      seconds[at[gregorian]] <- gregorian_seconds(words[, gregorian, drop = FALSE],
                                                  version[gregorian] == 6L)
    }
  }
  .POSIXct(seconds, tz = "UTC")
}

# The UUIDs of `x` (all valid, none NA) as eight big-endian 16-bit words each,
# one UUID per column. The bytes are parsed in blocks: a block's raw vectors
# die young, so the heap never holds a million of them at once and a first
# call in a session does not pay for growing it.
uuid_words <- function(x, block = 65536L) {
  n <- length(x)
  starts <- seq.int(1L, n, by = block)
  words <- lapply(starts, function(first) {
    last <- min(n, first + block - 1L)
    bytes <- unlist(uuid_core_parse_raw(if (first == 1L && last == n) x else x[first:last]),
                    use.names = FALSE)
    readBin(bytes, "integer", n = length(bytes) %/% 2L, size = 2L, signed = FALSE,
            endian = "big")
  })
  matrix(unlist(words, use.names = FALSE), nrow = 8L)
}

# unix_ts_ms of version 7: the first 48 bits, below 2^48 and so exact.
unix_ms <- function(words) {
  words[1L, ] * 4294967296 + words[2L, ] * 65536 + words[3L, ]
}

# Seconds since 1970 from the 60-bit tick count of versions 1 and 6. The
# count is split into its high 28 bits `hi` and low 32 bits `lo`, ticks =
# hi * 2^32 + lo. With 2^32 = 429 * 10^7 + 4967296, whole seconds are
# 429 * hi + (hi * 4967296 + lo) %/% 10^7 and the remainder is the fraction;
# every intermediate stays below 2^53, so both parts are exact.
gregorian_seconds <- function(words, v6) {
  # Version 1: time_low = ticks[31..0], time_mid = ticks[47..32], then the
  # version nibble and ticks[59..48].
  hi <- (words[4L, ] %% 4096L) * 65536 + words[3L, ]
  lo <- words[1L, ] * 65536 + words[2L, ]
  if (any(v6)) {
    # Version 6: ticks[59..12] in the first 48 bits, then the version nibble
    # and ticks[11..0].
    w <- words[, v6, drop = FALSE]
    hi[v6] <- w[1L, ] * 4096 + w[2L, ] %/% 16L
    lo[v6] <- (w[2L, ] %% 16L) * 268435456 + w[3L, ] * 4096 + w[4L, ] %% 4096L
  }
  rest <- hi * 4967296 + lo
  fraction <- rest %% 1e7
  whole <- 429 * hi + (rest - fraction) / 1e7
  # 12219292800 s lie between 1582-10-15 and 1970-01-01.
  (whole - 12219292800) + fraction / 1e7
}
