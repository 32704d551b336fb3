#' The odds of a key collision at scale
#'
#' Computes, for keys made on many hosts over years, the expected number of
#' pairs of equal keys and the probability that there is any, for random
#' UUIDs (version 4) and for version 7 UUIDs as [uuid_v7()] makes them. It is
#' the budget behind the table in the "At scale" section of [morvi-package].
#'
#' @section What is random in each layout:
#' * Version 4: 122 random bits per key, fresh for each. Any two keys of the
#'   fleet may collide: with \eqn{K} keys in all, the expected number of
#'   equal pairs is \eqn{\lambda = K(K-1)/2 \cdot 2^{-122}}.
#' * Version 7 with the counter (`precision = "counter"`, the default): the
#'   48-bit millisecond, a 42-bit counter and 32 random bits. A process
#'   seeds its counter with 41 random bits at each new millisecond and counts
#'   up from there, so its own keys never repeat. Two keys of different
#'   processes are equal only when they share the millisecond, the counter
#'   and the 32 random bits. For two runs of \eqn{k} counters from seeds
#'   uniform on \eqn{[0, S)}, \eqn{S = 2^{41}}, the expected number of equal
#'   counters is \eqn{E_k = \sum_{|d| < \min(k, S)} (k - |d|)(S - |d|) / S^2}
#'   (about \eqn{k^2 / S}), so per millisecond \eqn{\lambda_{ms} =
#'   \binom{P}{2} E_k 2^{-32}} for \eqn{P} processes: about 73 random bits
#'   between processes.
#' * Version 7 with the fraction (`precision = "fraction"`): the millisecond,
#'   12 bits of its fraction from the clock and 62 random bits. Keys of one
#'   process rise strictly and never repeat. Two keys of different processes
#'   are equal only when they share the millisecond, the fraction and the 62
#'   random bits. Processes whose clocks run independently place their keys
#'   at fractions spread evenly over the millisecond, so per millisecond
#'   \eqn{\lambda_{ms} = \binom{P}{2} k^2 2^{-74}}: 74 bits between processes.
#'   Keys that processes make in the same 1/4096 ms (a burst on hosts whose
#'   clocks agree to the quarter microsecond) share the fraction, and only
#'   the 62 random bits separate them: at worst 4096 times the odds shown.
#'
#' Over \eqn{M} milliseconds the expected number of equal pairs is
#' \eqn{\lambda = M \lambda_{ms}}, and the probability of any collision is
#' \eqn{1 - e^{-\lambda}} (the birthday bound; it never exceeds
#' \eqn{\lambda}). A year is 365.25 days.
#'
#' @param hosts The number of hosts, at least 1.
#' @param keys_per_ms The keys each process makes per millisecond, every
#'   millisecond of the period, at least 1.
#' @param years The length of the period, in years, at least 0.
#' @param processes The processes making keys on each host, at least 1.
#' @param version `"7"` or `"4"`.
#' @details `hosts`, `keys_per_ms`, `years` and `processes` are plain numeric
#'   vectors of finite numbers (recycled to the longest); `NA`, `Inf` and
#'   values below their least are errors. The probability always lies
#'   between 0 and 1: inputs so large that a product overflows give `Inf` expected
#'   pairs and a probability of 1, and a factor of 0 (no time, a single
#'   process) gives 0.
#' @param precision For version 7, `"counter"` or `"fraction"` (see
#'   [uuid_v7()]); ignored for version 4.
#' @return A data frame with one row per element of the recycled arguments:
#'   the arguments, `random_bits` (the bits that decide whether two keys of
#'   different processes collide), `keys` (all keys made), `expected_pairs`
#'   (\eqn{\lambda}) and `probability`.
#' @seealso The "At scale" section of [morvi-package].
#' @export
#' @examples
#' # 100 hosts, 8 processes each, 10 keys per millisecond each, for 10 years:
#' uuid_collision_risk(100, 10, years = 10, processes = 8, version = "7")
#' uuid_collision_risk(100, 10, years = 10, processes = 8, version = "4")
uuid_collision_risk <- function(hosts, keys_per_ms, years = 1, processes = 1,
                                version = c("7", "4"), precision = c("counter", "fraction")) {
  call <- sys.call()
  version <- check_choice(version, c("7", "4"), "version", call)
  precision <- check_choice(precision, c("counter", "fraction"), "precision", call)
  # The checks of long amounts allocate too.
  with_memory_error(call, {
    check_amounts(hosts, "hosts", 1, call)
    check_amounts(keys_per_ms, "keys_per_ms", 1, call)
    check_amounts(years, "years", 0, call)
    check_amounts(processes, "processes", 1, call)
    collision_frame(hosts, keys_per_ms, years, processes, version, precision)
  })
}

# The data frame of uuid_collision_risk(), from its checked arguments.
collision_frame <- function(hosts, keys_per_ms, years, processes, version, precision) {
  n <- max(length(hosts), length(keys_per_ms), length(years), length(processes))
  hosts <- rep_len(as.double(hosts), n)
  keys_per_ms <- rep_len(as.double(keys_per_ms), n)
  years <- rep_len(as.double(years), n)
  processes <- rep_len(as.double(processes), n)
  millis <- years * ms_per_year
  fleet <- hosts * processes
  process_pairs <- fleet * (fleet - 1) / 2
  if (version == "4") {
    precision <- NA_character_
    bits <- 122
    keys <- product(fleet, keys_per_ms, millis)
    # Fewer than two keys (a period shorter than two milliseconds) make no pair.
    lambda <- pmax(keys * (keys - 1) / 2, 0) * 2^-bits
  } else if (precision == "counter") {
    bits <- v7_counter_seed_bits + 32
    keys <- product(fleet, keys_per_ms, millis)
    lambda <- product(millis, process_pairs, equal_counters(keys_per_ms, v7_counter_seed_bits), 2^-32)
  } else {
    bits <- 62 + 12
    keys <- product(fleet, keys_per_ms, millis)
    lambda <- product(millis, process_pairs, keys_per_ms^2, 2^-bits)
  }
  # Built as the data frame it is: data.frame() would check and name what is
  # known here, ten times the cost of the arithmetic.
  structure(list(version = rep_len(version, n), precision = rep_len(precision, n),
                 hosts = hosts, processes = processes, keys_per_ms = keys_per_ms,
                 years = years, random_bits = rep_len(bits, n), keys = keys,
                 expected_pairs = lambda, probability = -expm1(-lambda)),
            class = "data.frame", row.names = c(NA_integer_, -n))
}

# Refuses `x` unless it is a plain numeric vector of finite numbers of at
# least `least`. Read by its type first, so that no method of a class runs,
# and as an argument, never rebound, so that nothing forces it.
check_amounts <- function(x, arg, least, call) {
  plain <- !is.object(x) && typeof(x) %in% c("double", "integer") && length(x) > 0L
  if (!plain || anyNA(x) || !all(is.finite(x)) || any(x < least)) {
    what <- if (least > 0) paste("at least", least) else "non-negative"
    abort_kind("not_amounts", call, arg, x, detail = what)
  }
}

# The product of the factors, multiplied left to right as written, and 0
# wherever one of them is 0 even where another overflowed to Inf: no time, or
# a single process, makes no pair however large the rest.
product <- function(...) {
  factors <- list(...)
  out <- Reduce(`*`, factors)
  for (f in factors) out[f == 0] <- 0
  out
}

ms_per_year <- 365.25 * 86400 * 1000

# The version 7 counter is seeded with this many random bits at each new
# millisecond (uuid/time_based.h).
v7_counter_seed_bits <- 41

# The expected number of equal values between two runs of k consecutive
# counters, each starting at a seed uniform on [0, 2^bits):
# sum over the integers |d| < min(k, S) of (k - |d|)(S - |d|) / S^2, in
# closed form with m the largest integer below min(k, S), so that a rate
# between whole numbers of keys sums the terms of the next whole one.
equal_counters <- function(k, bits) {
  s <- 2^bits
  m <- pmax(ceiling(pmin(k, s)) - 1, 0)
  sum_d <- m * k * s - (k + s) * m * (m + 1) / 2 + m * (m + 1) * (2 * m + 1) / 6
  e <- (k * s + 2 * sum_d) / s^2
  # Past about 1e283 the sum overflows (Inf - Inf). There k >= S, and the same
  # sum at m = S - 1 is k - (S^2 - 1) / (3 S), which does not.
  huge <- !is.finite(e)
  e[huge] <- k[huge] - (s^2 - 1) / (3 * s)
  e
}

# The "At scale" section of ?morvi: the table is computed when the help is
# made, by uuid_collision_risk().
at_scale_section <- function() {
  grid <- expand.grid(keys_per_ms = c(1, 100, 10000), hosts = c(10, 1000))
  risk <- function(version, precision = "counter") {
    uuid_collision_risk(grid$hosts, grid$keys_per_ms, years = 10, processes = 8,
                        version = version, precision = precision)$probability
  }
  shown <- function(p) ifelse(p < 1e-300, "< 1e-300", formatC(p, digits = 2, format = "g"))
  rows <- paste0("| ", grid$hosts, " | ", format(grid$keys_per_ms, big.mark = ",", scientific = FALSE,
                                                 trim = TRUE),
                 " | ", shown(risk("4")), " | ", shown(risk("7", "counter")),
                 " | ", shown(risk("7", "fraction")), " |")
  c("@section At scale:",
    "Keys made on many hosts into one table need no coordination: every process draws its",
    "random bits from its own operating system. What that buys is a budget, computed by",
    "[uuid_collision_risk()] (which gives the formulas and the random bits of each layout):",
    "the probability of any collision among all keys of a fleet running 8 processes per",
    "host, every process making the given number of keys in every millisecond of 10 years.",
    "",
    "| hosts | keys per ms per process | version 4 | version 7, counter | version 7, fraction |",
    "|---:|---:|---:|---:|---:|",
    rows,
    "",
    "Version 7 keys sort by their millisecond across hosts, to within the skew between the",
    "hosts' clocks; within one millisecond, keys of different processes interleave at random",
    "with the counter, and sort by the clock's fraction of the millisecond (1/4096 ms) with",
    "`precision = \"fraction\"`. Keys of one process always rise. Version 4 keys do not sort",
    "by time at all. `tools/suites/90-cluster.sh` in the sources builds such a fleet on one",
    "machine (hosts in network namespaces, a PostgreSQL server over TCP, PSOCK workers) and",
    "checks that no key is lost or duplicated, how keys sort across hosts, and that a worker",
    "killed mid-batch leaves whole transactions or nothing.")
}
