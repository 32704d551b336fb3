#' The range of version 7 UUIDs made at given times
#'
#' Gives, for each time, the smallest and the largest version 7 UUID that
#' its millisecond can hold: the millisecond, the version and variant bits,
#' and all other bits 0 (`lower`) or 1 (`upper`). Every version 7 UUID made
#' in that millisecond, by [uuid_v7()] or by any other generator, lies
#' between the two, as bytes and as canonical text. So a table keyed by
#' version 7 UUIDs can be queried for a time range with
#' `id >= lower(t1) AND id <= upper(t2)`, which selects exactly the UUIDs
#' made from `t1`'s millisecond through `t2`'s.
#'
#' @param time The times: a `POSIXct` vector, a `Date` vector (midnight UTC
#'   of each day), or a numeric vector (double or integer) of seconds since
#'   1970-01-01 00:00:00 UTC. Each is floored to its millisecond by the rule
#'   of [uuid_v7()]'s "Given times". `NA`, times before 1970 and times beyond the 48-bit
#'   millisecond field (about the year 10889) are errors that name the
#'   element.
#' @param as The form of the columns: `"string"` (the default) for canonical
#'   text, `"raw"` for lists of raw vectors of 16 bytes, `"uuid"` for
#'   `morvi_uuid` vectors ([as_uuid()]), which compare with a column of that
#'   class directly.
#' @return A data frame with one row per time and the columns `lower` and
#'   `upper` in the form `as` chooses.
#' @seealso [uuid_v7()] for UUIDs at given times, [uuid_timestamp()].
#' @export
#' @examples
#' may1 <- as.POSIXct(c("2024-05-01 00:00:00", "2024-05-01 23:59:59.999"), tz = "UTC")
#' b <- uuid_v7_bounds(may1)
#' b
#'
#' # Everything made on 1 May 2024, and nothing made on 2 May:
#' ids <- uuid_v7(time = may1[1] + c(0, 3600, 86399.999, 86400))
#' ids >= b$lower[1] & ids <= b$upper[2]
#'
#' # The same with the vector class, and a Date for the day.
#' ub <- uuid_v7_bounds(as.Date("2024-05-01"), as = "uuid")
#' as_uuid(ids) >= ub$lower
uuid_v7_bounds <- function(time, as = NULL) .Call(wrap__morvi_uuid_v7_bounds, time, as)

# A POSIXlt time as POSIXct, for the native reader of times, which calls it:
# R alone knows its time zones. A POSIXlt that R cannot convert (an unknown
# time zone, broken fields) gives R's reason as a string instead, which the
# reader raises as the failure time_unreadable.
posixlt_seconds <- function(time) tryCatch(as.POSIXct(time), error = conditionMessage)

# Whether bit64 can be loaded, for the native routines that give integer64.
bit64_installed <- function(unused) requireNamespace("bit64", quietly = TRUE)
