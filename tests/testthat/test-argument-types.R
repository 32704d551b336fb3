# One-of-names and scalar arguments are read by their type: a value with a
# class is refused, whatever its class, with a morvi_error that names the
# argument, and no method of the class runs (each method below notes that it
# ran). So is any value of the wrong type, length or missingness.

ran <- new.env()
hostile_generics <- c("[[", "[", "length", "as.character", "as.vector", "as.logical", "as.double",
                      "as.integer", "is.na", "format", "print", "unique", "Ops", "levels",
                      if (exists("mtfrm", baseenv())) "mtfrm")
# "morvi_hostile" methods fail; "morvi_liar" methods answer with the plain
# data, as a method that quietly returns something would.
for (generic in hostile_generics) {
  local({
    g <- generic
    registerS3method(g, "morvi_hostile", function(x, ...) {
      assign(g, TRUE, envir = ran)
      stop("the method ", g, " ran")
    }, envir = baseenv())
    registerS3method(g, "morvi_liar", function(x, ...) {
      assign(g, TRUE, envir = ran)
      if (g == "length") 1L else unclass(x)
    }, envir = baseenv())
  })
}

# The values that no one-of-names or scalar argument takes, built around a
# value `valid` that the argument does take.
hostile_values <- function(valid, kind) {
  values <- list(
    classed = structure(valid, class = "morvi_hostile"),
    liar = structure(valid, class = "morvi_liar"),
    classed_factor = structure(factor(valid), class = c("morvi_hostile", "factor")),
    factor = factor(valid),
    list = list(valid),
    environment = new.env(),
    length_0 = valid[0])
  if (kind != "amount") values <- c(values, list(length_2 = rep(valid, 2)))
  if (kind != "na_ok") values <- c(values, list(na = valid[NA_integer_]))
  if (kind == "amount") values <- c(values, list(infinite = Inf, text = "1"))
  values
}

v1_text <- "04c29687-833b-11ee-9234-0123456789ab"
x1 <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
ulid <- "01H455VB4PEX5VSKNK084SN02Q"
typeid <- "user_01h455vb4pex5vsknk084sn02q"
u <- as_uuid(c(x1, v1_text))
int64 <- structure(0, class = "integer64")

# Function, argument, kind, a value it takes, the other arguments.
arg_row <- function(fun, arg, kind, valid, ...) list(fun = fun, arg = arg, kind = kind, valid = valid, rest = list(...))
argument_rows <- list(
  arg_row("uuid_v4", "n", "count", 1), arg_row("uuid_v4", "as_raw", "flag", TRUE),
  arg_row("uuid_v4", "as", "name", "raw"),
  arg_row("uuid_v7", "n", "count", 1), arg_row("uuid_v7", "as_raw", "flag", TRUE),
  arg_row("uuid_v7", "as", "name", "raw"), arg_row("uuid_v7", "precision", "name", "fraction"),
  arg_row("uuid_v7", "n", "count", 1, time = 1), arg_row("uuid_v7", "as_raw", "flag", TRUE, time = 1),
  arg_row("uuid_v6", "n", "count", 1), arg_row("uuid_v6", "as_raw", "flag", TRUE),
  arg_row("uuid_v6", "as", "name", "raw"), arg_row("uuid_v1", "n", "count", 1, time = 1),
  arg_row("uuid_v1", "as_raw", "flag", TRUE), arg_row("uuid_v1", "as", "name", "raw"),
  arg_row("uuid_nil", "as_raw", "flag", TRUE), arg_row("uuid_nil", "as", "name", "raw"),
  arg_row("uuid_max", "as_raw", "flag", TRUE), arg_row("uuid_max", "as", "name", "uuid"),
  arg_row("uuid_v5", "as_raw", "flag", TRUE, namespace = x1, name = "a"),
  arg_row("uuid_v5", "as", "name", "raw", namespace = x1, name = "a"),
  arg_row("uuid_v3", "as_raw", "flag", TRUE, namespace = x1, name = "a"),
  arg_row("uuid_v3", "as", "name", "uuid", namespace = x1, name = "a"),
  arg_row("uuid_v8", "as_raw", "flag", TRUE, x = x1), arg_row("uuid_v8", "as", "name", "raw", x = x1),
  arg_row("uuid_v8", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_v7_bounds", "as", "name", "raw", time = 1),
  arg_row("uuid_v1_to_v6", "as", "name", "raw", x = v1_text),
  arg_row("uuid_v6_to_v1", "as", "name", "raw", x = uuid_v1_to_v6(v1_text)),
  arg_row("uuid_format", "style", "name", "simple", x = x1),
  arg_row("uuid_format", "style", "name", "base58", x = x1, byte_order = "guid"),
  arg_row("uuid_format", "upper", "flag", TRUE, x = x1),
  arg_row("uuid_format", "upper", "flag", FALSE, x = x1, style = "crockford"),
  arg_row("uuid_format", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_validate", "from", "name", "ulid", x = ulid),
  arg_row("uuid_validate", "strict", "flag", TRUE, x = x1),
  arg_row("uuid_validate", "prefix", "name", "user", x = typeid, from = "typeid"),
  arg_row("uuid_validate", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_version", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_parse", "as", "name", "raw", x = x1), arg_row("uuid_parse", "from", "name", "ulid", x = ulid),
  arg_row("uuid_parse", "prefix", "name", "user", x = typeid, from = "typeid"),
  arg_row("uuid_parse", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_timestamp", "precision", "name", "fraction", x = x1),
  arg_row("uuid_typeid", "prefix", "name", "user", x = x1),
  arg_row("uuid_typeid", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_from_int64", "as", "name", "raw", msb = int64, lsb = int64),
  arg_row("as_uuid", "from", "name", "ulid", x = ulid),
  arg_row("as_uuid", "prefix", "name", "user", x = typeid, from = "typeid"),
  arg_row("as_uuid", "byte_order", "name", "guid", x = x1),
  arg_row("uuid_collision_risk", "version", "name", "4", hosts = 2, keys_per_ms = 1),
  arg_row("uuid_collision_risk", "precision", "name", "fraction", hosts = 2, keys_per_ms = 1),
  arg_row("uuid_collision_risk", "hosts", "amount", 2, keys_per_ms = 1),
  arg_row("uuid_collision_risk", "keys_per_ms", "amount", 2, hosts = 2),
  arg_row("uuid_collision_risk", "years", "amount", 2, hosts = 2, keys_per_ms = 1),
  arg_row("uuid_collision_risk", "processes", "amount", 2, hosts = 2, keys_per_ms = 1),
  arg_row("with_uuid_seed", "seed", "count", 1, code = 1),
  arg_row("local_uuid_seed", "seed", "count", 1),
  arg_row("sort", "na.last", "na_ok", TRUE, x = u)
)

# sort()'s `decreasing` is read by base R's generic before the method runs.
# local_uuid_seed() serves the function that calls it.
seeded_here <- function(seed) local_uuid_seed(seed)
exported <- function(name) if (name == "local_uuid_seed") seeded_here else get(name, envir = asNamespace("morvi"))

test_that("every one-of-names and scalar argument is read by its type, running no method", {
  skip_if_not_installed("bit64")
  for (row in argument_rows) {
    fun <- exported(row$fun)
    # The row's valid value is taken, so that a refusal below is the value's.
    expect_no_error(do.call(fun, c(row$rest, setNames(list(row$valid), row$arg))))
    values <- hostile_values(row$valid, row$kind)
    for (case in names(values)) {
      label <- paste0(row$fun, "(", row$arg, " = <", case, ">)")
      e <- tryCatch({
        do.call(fun, c(row$rest, setNames(list(values[[case]]), row$arg)))
        NULL
      }, error = identity)
      expect_true(inherits(e, "morvi_error"), label = paste(label, "is a morvi_error"))
      expect_match(conditionMessage(e %||% simpleError("no error")), paste0("`", row$arg, "`"),
                   fixed = TRUE, label = label)
      expect_identical(ls(ran), character(), label = paste(label, "ran no method"))
      rm(list = ls(ran), envir = ran)
    }
  }
})

test_that("a time's length is its vector's, never a length() method's", {
  made <- structure(1700000000 + 0:2, class = c("morvi_hostile", "POSIXct"))
  for (generator in list(uuid_v7, uuid_v6, uuid_v1)) {
    expect_length(generator(time = made), 3L)
  }
  expect_identical(nrow(uuid_v7_bounds(made)), 3L)
  # Refusals word the times without their methods too. (Caught here, not by
  # expect_error(), whose backtrace would summarise the values by methods.)
  refusal <- function(expr) tryCatch({ expr; NULL }, error = identity)
  day <- structure(c(19000, NA), class = c("morvi_hostile", "Date"))
  two <- structure(1700000000 + 0:1, class = c("morvi_hostile", "POSIXct"))
  refusals <- list(refusal(uuid_v7(time = day)), refusal(uuid_v7(3, time = two)),
                   refusal(uuid_v6(time = structure(1, class = "morvi_hostile"))),
                   refusal(uuid_v7(time = structure(c(0, -1), class = c("morvi_hostile", "Date")))))
  expect_identical(lapply(refusals, function(e) class(e)[[1L]]),
                   as.list(paste0("morvi_error_", c("time_missing", "time_length_mismatch", "not_a_time", "time_outside_v7"))))
  expect_identical(vapply(refusals, conditionMessage, ""), c(
    "`time` must not contain NA, but element 2 is NA.",
    "`time` must have length 1 or `n` (3), not length 2.",
    paste("`time` must be a POSIXct or Date vector, or a numeric vector of seconds since 1970,",
          "not an object of class <morvi_hostile>."),
    paste("`time` must lie from 1970-01-01 00:00:00 UTC to 10889-08-02 05:31:50.655 UTC, the range",
          "of version 7, but element 2 does not: 1969-12-31.")))
  expect_identical(ls(ran), character())
})

test_that("uuid_from_int64() takes integer64 only as bit64 stores it: doubles without dimensions", {
  skip_if_not_installed("bit64")
  one <- bit64::as.integer64(1)
  stored <- list(integers = structure(1L, class = "integer64"), strings = structure("1", class = "integer64"),
                 list = structure(list(1), class = "integer64"),
                 matrix = structure(bit64::as.integer64(1:2), dim = 1:2), plain = 1)
  for (case in names(stored)) {
    for (arg in c("msb", "lsb")) {
      halves <- list(msb = one, lsb = one)
      halves[[arg]] <- stored[[case]]
      e <- tryCatch(do.call(uuid_from_int64, halves), error = identity)
      expect_true(inherits(e, "morvi_error"), label = paste(arg, "=", case))
      expect_match(conditionMessage(e), paste0("^`", arg, "` must be a bit64::integer64 vector, not "),
                   label = paste(arg, "=", case))
    }
  }
  # A half of length 1 goes with every element of the other, also none.
  three <- bit64::as.integer64(c(-1, 0, 2))
  expect_identical(uuid_from_int64(three, one),
                   c("ffffffff-ffff-ffff-0000-000000000001", "00000000-0000-0000-0000-000000000001",
                     "00000000-0000-0002-0000-000000000001"))
  expect_identical(uuid_from_int64(one, three, as = "uuid"),
                   as_uuid(c("00000000-0000-0001-ffff-ffffffffffff", "00000000-0000-0001-0000-000000000000",
                             "00000000-0000-0001-0000-000000000002")))
  expect_identical(uuid_from_int64(one, three[0]), character(0))
})

test_that("uuid_collision_risk() refuses fewer than one host, process or key, and NA or infinite input", {
  refused <- list(hosts = list(0, 0.5, -1, NA, Inf, NaN, c(2, 0.5)), processes = list(0, 0.5, NA_integer_, Inf),
                  keys_per_ms = list(0, 0.999, NA, -Inf), years = list(-1, NA, Inf, c(1, NaN)))
  valid <- list(hosts = 2, keys_per_ms = 1)
  for (arg in names(refused)) {
    for (value in refused[[arg]]) {
      args <- valid
      args[[arg]] <- value
      label <- paste(arg, "=", deparse(value))
      e <- tryCatch(do.call(uuid_collision_risk, args), error = identity)
      expect_true(inherits(e, "morvi_error"), label = label)
      expect_match(conditionMessage(e %||% simpleError("no error")),
                   paste0("^`", arg, "` must be a numeric vector of finite numbers"), label = label)
    }
  }
})

test_that("uuid_collision_risk() answers between 0 and 1 however large its inputs", {
  big <- .Machine$double.xmax
  grid <- expand.grid(hosts = c(1, 2, 1e200, big), keys_per_ms = c(1, 1e150, 1e290, big),
                      years = c(0, 1e-12, 1, 1e300, big), processes = c(1, 3, big))
  for (layout in list(c("4", "counter"), c("7", "counter"), c("7", "fraction"))) {
    risk <- uuid_collision_risk(grid$hosts, grid$keys_per_ms, grid$years, grid$processes,
                                version = layout[[1]], precision = layout[[2]])
    label <- paste(layout, collapse = " ")
    expect_false(anyNA(risk$probability), label = label)
    expect_true(all(risk$probability >= 0 & risk$probability <= 1), label = label)
    expect_true(all(risk$expected_pairs >= 0 & risk$keys >= 0), label = label)
    # No time makes no keys; a single process of version 7 never collides with itself.
    expect_true(all(risk$expected_pairs[grid$years == 0] == 0), label = label)
    if (layout[[1]] == "7") {
      expect_true(all(risk$expected_pairs[grid$hosts == 1 & grid$processes == 1] == 0), label = label)
    }
  }
  # Past the overflow of the counters' sum its linear form takes over, which
  # is the same sum wherever both are finite.
  s <- 2^41
  expect_equal(morvi:::equal_counters(c(2^60, 1e290), 41), c(2^60, 1e290) - (s^2 - 1) / (3 * s))
})

# The methods leave with this file.
local({
  methods <- get(".__S3MethodsTable__.", envir = baseenv())
  mine <- paste0(rep(hostile_generics, 2), rep(c(".morvi_hostile", ".morvi_liar"), each = length(hostile_generics)))
  rm(list = intersect(ls(methods), mine), envir = methods)
})
