# Calls every registered routine of morvi on its success path and on its
# failure paths (conversion error, abort; with the fault shim preloaded also a
# failing random source and a clock before 1970) and checks each outcome, and
# that the call left its arguments as they were.
# tools/suites/60-r-memory.sh runs it under valgrind and under gctorture.
#
#   Rscript routines.R [--gctorture] [--valgrind] [--shard=K/N]
#
# With --gctorture every routine call runs under gctorture(TRUE): a collection
# at every allocation, so an R object that the package leaves unprotected is
# freed and reused while the call still uses it, which shows in the result.
# Only the .Call itself is tortured: its arguments are made before, the
# checking code runs after, and the package's R code that a routine calls back
# (see `untortured` below) runs without, since R code cannot leave an object
# unprotected. Prints "ok <case>" or "FAIL <case>: ..." per case and ends with
# "all cases passed" or "N cases failed", exiting with status 1 if any case
# failed. --shard=K/N checks only every Nth case from the Kth (1 <= K <= N):
# the other cases still run, untortured and unreported, so that each shard
# sees the same state (the seed scope, the shim's faults), and the N shards
# together check every case once. --valgrind leaves out the one case that
# valgrind cannot run: its operator new aborts the process where the real one
# throws std::bad_alloc.
suppressMessages(library(morvi))

args <- commandArgs(TRUE)
torture <- "--gctorture" %in% args
valgrind <- "--valgrind" %in% args
shard_arg <- sub("^--shard=", "", grep("^--shard=[0-9]+/[0-9]+$", args, value = TRUE))
shard <- if (length(shard_arg)) as.integer(strsplit(shard_arg[1], "/", fixed = TRUE)[[1]]) else c(1L, 1L)
stopifnot(shard[1] >= 1L, shard[1] <= shard[2])
shim <- nzchar(Sys.getenv("LD_PRELOAD")) && grepl("faults", Sys.getenv("LD_PRELOAD"))
failures <- 0L

# The package's R functions, when a routine calls one back from a tortured
# .Call (native_failure() words a failure and raises it), run with the
# collector in its ordinary mode and restore torture when they return or are
# left by an error: the compiled code before the callback, and its unwinding
# after, still collects at every allocation, while the wording, plain R code,
# no longer costs seconds a case. The functions are compiled here, so that no
# compilation runs under torture.
untortured <- function(fun) {
  body(fun) <- bquote({
    `.torture before` <- gctorture(FALSE)
    on.exit(gctorture(`.torture before`), add = TRUE, after = FALSE)
    .(body(fun))
  })
  compiler::cmpfun(fun)
}
if (torture) {
  ns <- asNamespace("morvi")
  for (name in ls(ns, all.names = TRUE)) {
    fun <- get(name, envir = ns)
    if (typeof(fun) != "closure") next
    unlockBinding(name, ns)
    assign(name, untortured(fun), envir = ns)
    lockBinding(name, ns)
  }
}

# The outcome of one routine call: its value, or the message of its R error.
# `tortured` is set while the call of a case of this shard is evaluated.
tortured <- FALSE
mine <- TRUE
call_routine <- function(expr) {
  expr <- substitute(expr)
  env <- parent.frame()
  tortured <<- torture && mine
  on.exit(tortured <<- FALSE)
  tryCatch(list(value = eval(expr, env)), error = function(e) list(error = conditionMessage(e)))
}

# Cases are numbered in the order they run; a shard checks and reports its own.
cases <- 0L
check <- function(name, outcome, test) {
  cases <<- cases + 1L
  mine <<- (cases - 1L) %% shard[2] == shard[1] - 1L
  on.exit(mine <<- TRUE)
  changed_before <- length(changed_arguments)
  force(outcome)
  if (!mine) return(invisible())
  changed <- changed_arguments[seq_along(changed_arguments) > changed_before]
  ok <- length(changed) == 0L && tryCatch(isTRUE(test(outcome)), error = function(e) FALSE)
  if (ok) {
    cat("ok", name, "\n")
  } else {
    failures <<- failures + 1L
    if (length(changed)) cat("FAIL", name, ": changed an argument of", changed, "\n")
    else cat("FAIL", name, ":", paste(format(outcome), collapse = " "), "\n")
  }
}

# Calls the registered routine `name` (its entry wrap__<name>) and notes that
# the script covers it. The arguments are evaluated first, outside torture.
# Every call, whether it returns or fails, must leave its arguments as they
# were: they are serialized before and after (outside torture), and a routine
# that changed one is noted in `changed_arguments`. A reading that changes
# only the representation (an ALTREP vector whose elements the routine made)
# is no change: then the values must be bit for bit those of before.
called <- character()
changed_arguments <- character()
native <- function(name, ...) {
  called <<- union(called, name)
  entry <- get(paste0("wrap__", name), envir = asNamespace("morvi"))
  arguments <- list(...)
  before <- serialize(arguments, NULL)
  on.exit({
    if (!identical(serialize(arguments, NULL), before) &&
        !identical(unserialize(before), arguments, num.eq = FALSE, single.NA = FALSE,
                   attrib.as.set = FALSE)) {
      changed_arguments <<- c(changed_arguments, name)
    }
  })
  if (tortured) {
    gctorture(TRUE)
    on.exit(gctorture(FALSE), add = TRUE, after = FALSE)
  }
  .Call(entry, ...)
}

is_error <- function(text) function(o) identical(o$error, text)
panicked <- function(routine) is_error(paste0("User function panicked: ", routine))

hex36 <- "^[0-9a-f]{8}-[0-9a-f]{4}-%s[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"
texts_of_version <- function(n, v) function(o) {
  is.character(o$value) && length(o$value) == n && is.null(attributes(o$value)) &&
    all(grepl(sprintf(hex36, v), o$value)) && !anyDuplicated(o$value)
}
raws_of_version <- function(n, v) function(o) {
  is.list(o$value) && length(o$value) == n &&
    all(vapply(o$value, function(r) is.raw(r) && length(r) == 16 &&
                 as.integer(r[7]) %/% 16L == v && as.integer(r[9]) %/% 64L == 2L, logical(1)))
}

example <- "5d3f81c2-a7e4-4b19-8e63-0c2f9b7a41d8"
example_raw <- as.raw(c(0x5d, 0x3f, 0x81, 0xc2, 0xa7, 0xe4, 0x4b, 0x19,
                        0x8e, 0x63, 0x0c, 0x2f, 0x9b, 0x7a, 0x41, 0xd8))
forms <- c(example, toupper(example), gsub("-", "", example, fixed = TRUE),
           paste0("{", example, "}"), paste0("urn:uuid:", example))
dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"

# ---- generators ----------------------------------------------------------
generators <- list(v4 = list(f = function(...) native("uuid_core_v4", ...), v = 4L),
                   v1 = list(f = function(...) native("uuid_core_v1", ...), v = 1L),
                   v6 = list(f = function(...) native("uuid_core_v6", ...), v = 6L),
                   v7 = list(f = function(...) native("uuid_core_v7", ...), v = 7L))
for (name in names(generators)) {
  g <- generators[[name]]
  routine <- paste0("uuid_core_", name)
  check(paste(name, "text"), call_routine(g$f(5L, FALSE)), texts_of_version(5, g$v))
  check(paste(name, "raw"), call_routine(g$f(5, TRUE)), raws_of_version(5, g$v))
  check(paste(name, "empty"), call_routine(g$f(-1L, TRUE)), function(o) identical(o$value, list()))
  check(paste(name, "count not a whole number"), call_routine(g$f(structure(2.5, class = "%d"), FALSE)),
        is_error("Failed to convert a float to a whole number: not a whole number. Actual value received: 2.5.set_class([\"%d\"])"))
  check(paste(name, "flag of the wrong type"), call_routine(g$f(1L, "yes")),
        is_error("Expected Logicals got Strings"))
  if (!valgrind) {
    check(paste(name, "native storage exhausted"), call_routine(g$f(2147483647, TRUE)),
          function(o) grepl("not enough memory", o$error, fixed = TRUE))
  }
}
if (!torture) {
  # A whole interrupt-check interval of values, text and raw.
  check("v4 long batch", call_routine(native("uuid_core_v4", 70000L, FALSE)), texts_of_version(70000, 4L))
  check("v7 long batch raw", call_routine(native("uuid_core_v7", 70000L, TRUE)), raws_of_version(70000, 7L))
}

check("v5 text", call_routine(native("uuid_core_v5", c(dns, toupper(dns)), c("www.example.com", ""), FALSE)),
      function(o) identical(o$value[1], "2ed6657d-e927-568b-95e1-2665a8aea6a2") &&
        grepl(sprintf(hex36, 5L), o$value[2]))
check("v5 raw", call_routine(native("uuid_core_v5", dns, "www.example.com", TRUE)),
      function(o) identical(o$value[[1]][1:4], as.raw(c(0x2e, 0xd6, 0x65, 0x7d))))
check("v5 lengths differ", call_routine(native("uuid_core_v5", c(dns, dns), "a", FALSE)),
      panicked("uuid_core_v5"))
check("v5 bad namespace", call_routine(native("uuid_core_v5", c(dns, "nope"), c("a", "b"), TRUE)),
      panicked("uuid_core_v5"))
check("v5 namespace of the wrong type", call_routine(native("uuid_core_v5", 1, "a", FALSE)),
      is_error("Expected Strings got Doubles"))
check("v5 NA name", call_routine(native("uuid_core_v5", dns, NA_character_, FALSE)),
      is_error("Must not be NA."))

# ---- fixed values ---------------------------------------------------------
check("nil", call_routine(native("uuid_core_nil", FALSE)),
      function(o) identical(o$value, "00000000-0000-0000-0000-000000000000"))
check("max raw", call_routine(native("uuid_core_max", TRUE)), function(o) identical(o$value, as.raw(rep(255, 16))))
check("nil raw", call_routine(native("uuid_core_nil", TRUE)), function(o) identical(o$value, raw(16)))
check("max NA flag", call_routine(native("uuid_core_max", NA)), is_error("Must not be NA."))

# ---- inspection -----------------------------------------------------------
bad_factor <- structure(c(1L, NA_integer_), levels = example, class = "factor")
check("validate", call_routine(native("uuid_core_validate", c(forms, "", "x", paste0(" ", example)))),
      function(o) identical(o$value, c(rep(TRUE, 5), FALSE, FALSE, FALSE)))
# Longer than the conversion's read-ahead, and read through the data pointer:
# a read past the last element shows under valgrind and ASan
# (tools/suites/62-r-asan.sh).
check("validate past the read-ahead", call_routine(native("uuid_core_validate", rep(forms, 8))),
      function(o) identical(o$value, rep(TRUE, 40)))
check("validate factor", call_routine(native("uuid_core_validate", factor(c("x", example, "x")))),
      function(o) identical(o$value, c(FALSE, TRUE, FALSE)))
# Deferred-string ALTREP: reading an element makes it, an allocation per element.
check("validate deferred strings", call_routine(native("uuid_core_validate", as.character(1:300))),
      function(o) identical(o$value, rep(FALSE, 300)))
check("validate NULL", call_routine(native("uuid_core_validate", NULL)), is_error("Expected Strings got Null"))
check("validate bad factor code", call_routine(native("uuid_core_validate", bad_factor)),
      panicked("uuid_core_validate"))
check("version", call_routine(native("uuid_core_version", c(forms[1], "x", dns))),
      function(o) identical(o$value, c(4L, NA, 1L)))
check("version NA element", call_routine(native("uuid_core_version", c(example, NA))), is_error("Must not be NA."))
check("version bad factor code", call_routine(native("uuid_core_version", bad_factor)),
      panicked("uuid_core_version"))
check("parse_string", call_routine(native("uuid_core_parse_string", forms)),
      function(o) identical(o$value, rep(example, 5)))
check("parse_string bad text", call_routine(native("uuid_core_parse_string", c(example, "%s%n"))),
      panicked("uuid_core_parse_string"))
check("parse_raw", call_routine(native("uuid_core_parse_raw", forms[c(2, 5)])),
      function(o) identical(o$value, list(example_raw, example_raw)))
check("parse_raw bad text", call_routine(native("uuid_core_parse_raw", c(example, example, "zz"))),
      panicked("uuid_core_parse_raw"))
# The refused text and the values are held when the NA after them ends the
# conversion: both freed on its error.
check("parse_raw NA after a bad text", call_routine(native("uuid_core_parse_raw", c("zz", example, NA))),
      is_error("Must not be NA."))
check("parse_raw list", call_routine(native("uuid_core_parse_raw", list(example))), is_error("Expected Strings got List"))
check("parse_fields", call_routine(native("uuid_core_parse_fields", forms[c(1, 3)])),
      function(o) identical(names(o$value)[c(1, 2, 9)], c("canonical", "version", "node")) &&
        identical(o$value$canonical, rep(example, 2)) && identical(o$value$version, c(4L, 4L)) &&
        identical(o$value$variant, rep("rfc4122", 2)) && identical(o$value$node, rep("0c2f9b7a41d8", 2)))
check("parse_fields empty", call_routine(native("uuid_core_parse_fields", character(0))),
      function(o) length(o$value) == 9 && all(lengths(o$value) == 0))
check("parse_fields bad text", call_routine(native("uuid_core_parse_fields", c(example, ""))),
      panicked("uuid_core_parse_fields"))

# ---- self-description -----------------------------------------------------
check("metadata", call_routine(native("get_morvi_metadata")),
      function(o) identical(names(o$value), c("name", "functions", "impls")) &&
        length(o$value$functions) == 14 &&
        identical(o$value$functions[[5]]$args[[2]]$name, "name"))
check("wrappers", call_routine(native("make_morvi_wrappers", TRUE, "morvi")),
      function(o) grepl("uuid_core_v4 <- function(n, as_raw) .Call(wrap__uuid_core_v4, n, as_raw)",
                        o$value, fixed = TRUE))
check("wrappers by name", call_routine(native("make_morvi_wrappers", FALSE, quote(pkg))),
      function(o) grepl('PACKAGE = "pkg"', o$value, fixed = TRUE))
check("wrappers NA name", call_routine(native("make_morvi_wrappers", TRUE, NA_character_)),
      is_error("Must not be NA."))

# ---- extension routines: the exported functions' native side ---------------
# Their failures are morvi_errors, worded by the package's R code.
is_morvi_error <- function(pattern) function(o) {
  !is.null(o$error) && grepl(pattern, o$error)
}
for (name in c("v4", "v1", "v6", "v7")) {
  routine <- paste0("morvi_", name)
  v <- generators[[name]]$v
  check(paste(routine, "text"), call_routine(native(routine, 3, FALSE)), texts_of_version(3, v))
  check(paste(routine, "raw"), call_routine(native(routine, 2L, TRUE)), raws_of_version(2, v))
  check(paste(routine, "bad count"), call_routine(native(routine, -1, FALSE)),
        is_morvi_error("^`n` must be a single non-negative whole number, not -1\\.$"))
  check(paste(routine, "bad flag"), call_routine(native(routine, 1L, NA)),
        is_morvi_error("^`as_raw` must be TRUE or FALSE, not NA\\.$"))
}
check("morvi_nil", call_routine(native("morvi_uuid_nil", TRUE, NULL)), function(o) identical(o$value, raw(16)))
check("morvi_max", call_routine(native("morvi_uuid_max", FALSE, NULL)),
      function(o) identical(o$value, "ffffffff-ffff-ffff-ffff-ffffffffffff"))
check("morvi_max bad flag", call_routine(native("morvi_uuid_max", "no", NULL)),
      is_morvi_error("^`as_raw` must be TRUE or FALSE"))
# The fault shim forces the system call; so, without it, does valgrind, which
# hides the vDSO from the process. Every draw above went through getrandom(2)
# whenever either is in place.
check("morvi_random_source", call_routine(native("morvi_random_source")),
      function(o) if (shim || valgrind) identical(o$value, "getrandom") else
        o$value %in% c("vdso", "getrandom"))
check("morvi_tables", call_routine(native("morvi_tables")),
      function(o) identical(o$value$text_forms, c("hyphenated", "simple", "braced", "urn")) &&
        all(startsWith(o$value$failure_kinds, "word_")))

# Versions 3 and 7 at given times, and the bounds of version 7.
check("morvi_v3", call_routine(native("morvi_v3", c(dns, toupper(dns)), c("www.example.com", ""), FALSE, NULL)),
      function(o) identical(o$value, c("5df41881-3aed-3515-88a7-2f4a814cf09e",
                                       "c87ee674-4ddc-3efe-a74e-dfe25da5d7b3")))
check("morvi_v3 raw", call_routine(native("morvi_v3", dns, "www.example.com", TRUE, NULL)),
      function(o) identical(o$value[[1]][1:4], as.raw(c(0x5d, 0xf4, 0x18, 0x81))))
check("morvi_v5 recycled namespace", call_routine(native("morvi_v5", dns, c("www.example.com", "NA"), FALSE, NULL)),
      function(o) identical(o$value, c("2ed6657d-e927-568b-95e1-2665a8aea6a2",
                                       "8b5dcc67-03c9-51a8-8bf9-2246877b4b37")))
check("morvi_v5 recycled name raw", call_routine(native("morvi_v5", c(dns, dns), "www.example.com", TRUE, NULL)),
      function(o) length(o$value) == 2 && identical(o$value[[2]][1:4], as.raw(c(0x2e, 0xd6, 0x65, 0x7d))))
check("morvi_v5 lengths differ", call_routine(native("morvi_v5", c(dns, dns), c("a", "b", "c"), FALSE, NULL)),
      is_morvi_error("^`namespace` and `name` must have the same length, or one of them length 1, not lengths 2 and 3\\.$"))
check("morvi_v3 bad namespace", call_routine(native("morvi_v3", c(dns, "nope"), c("a", "b"), FALSE, NULL)),
      is_morvi_error("^`namespace` must contain only UUID text, but element 2 is not: \"nope\"\\.$"))
check("morvi_v3 namespace as bytes, names over several chunks",
      call_routine(native("morvi_v3", uuid_parse(dns, as = "raw"), c(rep("x", 1500), "www.example.com"), FALSE, NULL)),
      function(o) length(o$value) == 1501 && identical(o$value[1501], "5df41881-3aed-3515-88a7-2f4a814cf09e"))
check("morvi_v5 NA name, the class", call_routine(native("morvi_v5", c(dns, NA), c("a", NA), FALSE, "uuid")),
      function(o) inherits(o$value, "morvi_uuid") && identical(unclass(o$value)[2], NA_character_))
check("morvi_v5 raw names, a list", call_routine(native("morvi_v5", dns, list(charToRaw("www.example.com"), NULL),
                                                        TRUE, "raw")),
      function(o) identical(o$value[[1]][1:4], as.raw(c(0x2e, 0xd6, 0x65, 0x7d))) && is.null(o$value[[2]]))
check("morvi_v5 name not UTF-8", call_routine(native("morvi_v5", dns, c("a", "caf\xe9"), FALSE, NULL)),
      is_morvi_error("^`name` must be valid UTF-8 text, but element 2 is not"))
check("morvi_v5 name of the wrong type", call_routine(native("morvi_v5", dns, 1, FALSE, NULL)),
      is_morvi_error("^`name` must be a character vector or a list of raw vectors, not 1\\.$"))
check("morvi_v5 list element not raw", call_routine(native("morvi_v5", dns, list(raw(1), "a"), FALSE, NULL)),
      is_morvi_error("^`name` must be a list of raw vectors and NULLs, but element 2"))
check("morvi_v3 bad flag", call_routine(native("morvi_v3", dns, "a", NA, NULL)),
      is_morvi_error("^`as_raw` must be TRUE or FALSE, not NA\\.$"))
check("morvi_v3 bad form", call_routine(native("morvi_v3", dns, "a", FALSE, "blob")),
      is_morvi_error("^`as` must be one of"))
check("morvi_v3 form against flag", call_routine(native("morvi_v3", dns, "a", TRUE, "uuid")),
      is_morvi_error("^`as_raw` must be FALSE when `as` is \"uuid\""))
times <- c(1700000000.123, 0, 1700000000.123, 281474976710.655)
check("morvi_v7_at", call_routine(native("morvi_v7_at", 4L, FALSE, times)),
      function(o) texts_of_version(4, 7L)(o) && o$value[1] < o$value[3] &&
        identical(substr(o$value[2], 1, 13), "00000000-0000"))
if (!torture) {
  # Several chunks, out of order: a sort of positions and scattered stores.
  check("morvi_v7_at long unsorted", call_routine(native("morvi_v7_at", 5000L, FALSE, rev(seq_len(5000)) / 7)),
        texts_of_version(5000, 7L))
}
check("morvi_v7_at recycled raw", call_routine(native("morvi_v7_at", 3L, TRUE, .POSIXct(1))),
      raws_of_version(3, 7L))
check("morvi_v7_at NA time", call_routine(native("morvi_v7_at", 2L, FALSE, c(1, NA))),
      is_morvi_error("^`time` must not contain NA, but element 2 is NA\\.$"))
check("morvi_v7_at time out of range", call_routine(native("morvi_v7_at", 1L, FALSE, -1)),
      is_morvi_error("^`time` must lie from 1970"))
check("morvi_v7_at time of the wrong type", call_routine(native("morvi_v7_at", 1L, FALSE, "1")),
      is_morvi_error("^`time` must be a POSIXct or Date vector"))
check("morvi_v7_at time of the wrong length", call_routine(native("morvi_v7_at", 3L, FALSE, 1:2)),
      is_morvi_error("^`time` must have length 1 or `n` \\(3\\)"))
check("morvi_v7_bounds", call_routine(native("morvi_uuid_v7_bounds", c(0L, 1700000000L), NULL)),
      function(o) identical(o$value, data.frame(
        lower = c("00000000-0000-7000-8000-000000000000", "018bcfe5-6800-7000-8000-000000000000"),
        upper = c("00000000-0000-7fff-bfff-ffffffffffff", "018bcfe5-6800-7fff-bfff-ffffffffffff"))))
check("morvi_v7_bounds, the class, from a Date", call_routine(native("morvi_uuid_v7_bounds", structure(1:2, class = "Date"), "uuid")),
      function(o) all(vapply(o$value, inherits, TRUE, "morvi_uuid")) &&
        identical(substr(unclass(o$value[[1]]), 1, 13), c("00000526-5c00", "00000a4c-b800")))
check("morvi_v7_bounds raw", call_routine(native("morvi_uuid_v7_bounds", 0, "raw")),
      function(o) identical(o$value[[2]][[1]][1:7], as.raw(c(0, 0, 0, 0, 0, 0, 0x7f))))
check("morvi_v7_bounds beyond 48 bits", call_routine(native("morvi_uuid_v7_bounds", 281474976710.656, NULL)),
      is_morvi_error("^`time` must lie from 1970"))
# The inspectors over text or bytes: each form of the argument, the walk
# across chunks, and every kind of refusal (worded in R, which reads the
# argument again).
bytes_list <- list(example_raw, NULL, as.raw(1:3))
bytes_matrix <- matrix(c(example_raw, example_raw), nrow = 16L, dimnames = list(NULL, c("a", "b")))
check("morvi_validate text", call_routine(native("morvi_validate", c(a = forms[1], b = NA, c = "x"))),
      function(o) identical(o$value, c(a = TRUE, b = NA, c = FALSE)))
check("morvi_validate bytes", call_routine(native("morvi_validate", bytes_list)),
      function(o) identical(o$value, c(TRUE, NA, FALSE)))
# Longer than the walk's read-ahead, through the data pointer (see the case
# "validate past the read-ahead").
check("morvi_validate past the read-ahead", call_routine(native("morvi_validate", rep(forms, 8))),
      function(o) identical(o$value, rep(TRUE, 40)))
check("morvi_validate deferred strings", call_routine(native("morvi_validate", as.character(1:300))),
      function(o) identical(o$value, rep(FALSE, 300)))
check("morvi_validate factor", call_routine(native("morvi_validate", factor(c("x", example, NA)))),
      function(o) identical(o$value, c(FALSE, TRUE, NA)))
check("morvi_validate not a UUID form", call_routine(native("morvi_validate", TRUE)),
      is_morvi_error("^`x` must be a character vector or UUID bytes .*, not TRUE\\.$"))
check("morvi_validate list element", call_routine(native("morvi_validate", list(example_raw, "x"))),
      is_morvi_error("but element 2 is \"x\"\\.$"))
check("morvi_version", call_routine(native("morvi_version", bytes_matrix)),
      function(o) identical(o$value, c(a = 4L, b = 4L)))
check("morvi_version short bytes", call_routine(native("morvi_version", bytes_list)),
      is_morvi_error("but element 3 has 3 bytes\\.$"))
check("morvi_parse_string", call_routine(native("morvi_parse_string", c(forms, NA))),
      function(o) identical(o$value, c(rep(example, 5), NA)))
check("morvi_parse_string bad text", call_routine(native("morvi_parse_string", c(example, "%s%n"))),
      is_morvi_error("but element 2 is not: \"%s%n\"\\.$"))
check("morvi_parse_raw", call_routine(native("morvi_parse_raw", c(example, NA))),
      function(o) identical(o$value, list(example_raw, NULL)))
check("morvi_parse_raw matrix rows", call_routine(native("morvi_parse_raw", matrix(raw(8), nrow = 4L))),
      is_morvi_error("not a raw matrix with 4 rows\\.$"))
check("morvi_parse_fields", call_routine(native("morvi_parse_fields", list(example_raw))),
      function(o) identical(o$value$canonical, example) && identical(o$value$node, "0c2f9b7a41d8"))
check("morvi_parse_fields NA", call_routine(native("morvi_parse_fields", c(example, NA))),
      is_morvi_error("^`x` must not contain NA, but element 2 is NA\\.$"))
check("morvi_format", call_routine(native("morvi_format", bytes_list[1:2], "urn", TRUE)),
      function(o) identical(o$value, c(paste0("urn:uuid:", toupper(example)), NA)))
check("morvi_format bad style", call_routine(native("morvi_format", forms, "short", FALSE)),
      is_morvi_error("^`style` must be one of .*, not \"short\"\\.$"))
check("morvi_format bad flag", call_routine(native("morvi_format", forms, "simple", 1)),
      is_morvi_error("^`upper` must be TRUE or FALSE, not 1\\.$"))
check("morvi_format data frame", call_routine(native("morvi_format", data.frame(x = example), "simple", FALSE)),
      is_morvi_error("not a data frame\\.$"))
if (!torture) {
  long <- native("uuid_core_v7", 70000L, FALSE)
  check("morvi_format long walk", call_routine(native("morvi_format", native("morvi_parse_raw", long), "hyphenated", FALSE)),
        function(o) identical(o$value, long))
  check("morvi_parse_raw long walk refused late", call_routine(native("morvi_parse_raw", c(long, "x"))),
        is_morvi_error("but element 70001 is not: \"x\"\\.$"))
}

# Version 8, the v1/v6 converters and timestamps, on text and bytes.
v1 <- "04c29687-833b-11ee-9234-0123456789ab"
v6 <- "1ee833b0-4c29-6687-9234-0123456789ab"
check("morvi_v8", call_routine(native("morvi_uuid_v8", list(as.raw(rep(255, 16)), NULL), FALSE, NULL, "rfc")),
      function(o) identical(o$value, c("ffffffff-ffff-8fff-bfff-ffffffffffff", NA)))
check("morvi_v8 raw", call_routine(native("morvi_uuid_v8", c(a = example), TRUE, NULL, "rfc")),
      function(o) identical(names(o$value), "a") && identical(o$value[[1]][7], as.raw(0x8b)))
check("morvi_v8 short bytes", call_routine(native("morvi_uuid_v8", list(raw(3)), FALSE, NULL, "rfc")),
      is_morvi_error("^`x` must hold 16 bytes per UUID"))
check("morvi_v1_to_v6", call_routine(native("morvi_uuid_v1_to_v6", c(v1, NA), NULL, "text", "rfc")), function(o) identical(o$value, c(v6, NA)))
check("morvi_v6_to_v1", call_routine(native("morvi_uuid_v6_to_v1", uuid_parse(v6, as = "raw"), NULL, "text", "rfc")),
      function(o) identical(o$value, v1))
check("morvi_v1_to_v6 the class", call_routine(native("morvi_uuid_v1_to_v6", list(uuid_parse(v1, as = "raw")[[1]], NULL), "uuid", "text", "rfc")),
      function(o) inherits(o$value, "morvi_uuid") && identical(unclass(o$value)[2], NA_character_))
check("morvi_v1_to_v6 other version", call_routine(native("morvi_uuid_v1_to_v6", c(v1, v6), NULL, "text", "rfc")),
      is_morvi_error("^`x` must contain only version 1 UUIDs of the RFC 9562 variant, but element 2"))
check("morvi_v6_to_v1 not a UUID", call_routine(native("morvi_uuid_v6_to_v1", "zz", NULL, "text", "rfc")),
      is_morvi_error("^`x` must contain only UUID text"))
check("morvi_timestamp", call_routine(native("morvi_timestamp", c(v1, v6, "zz", NA, example))),
      function(o) identical(o$value, c(1700000000.1234567, 1700000000.1234567, NA, NA, NA)))
check("morvi_timestamp bytes", call_routine(native("morvi_timestamp", matrix(uuid_parse(v1, as = "raw")[[1]], 16))),
      function(o) identical(o$value, 1700000000.1234567))
check("morvi_timestamp bad form", call_routine(native("morvi_timestamp", 1)),
      is_morvi_error("^`x` must be a character vector or UUID bytes"))

# ---- time under the caller's control, seeded scopes ------------------------
gregorian_times <- c(-12219292800, 0, 1700000000.1234567)
for (v in c(1L, 6L)) {
  routine <- paste0("morvi_uuid_v", v)
  at <- function(n, as_raw, time) native(routine, n, as_raw, NULL, time, NULL, NULL, FALSE)
  check(paste(routine, "at times"), call_routine(at(3L, FALSE, gregorian_times)),
        function(o) texts_of_version(3, v)(o) && identical(native("morvi_timestamp", o$value), gregorian_times))
  check(paste(routine, "recycled raw"), call_routine(at(2L, TRUE, 1L)), raws_of_version(2, v))
  check(paste(routine, "time out of range"), call_routine(at(1L, FALSE, -2e10)),
        is_morvi_error("^`time` must lie from 1582-10-15 00:00:00 UTC to 5236-03-31 21:21:00.684 UTC"))
  check(paste(routine, "NA time"), call_routine(at(2L, FALSE, c(NA, 1))),
        is_morvi_error("^`time` must not contain NA, but element 1 is NA\\.$"))
}
check("morvi_v7_fraction", call_routine(native("morvi_uuid_v7", 5L, FALSE, NULL, NULL, "fraction", "process", FALSE)),
      function(o) texts_of_version(5, 7L)(o) && !is.unsorted(o$value, strictly = TRUE))
check("morvi_v7_fraction raw", call_routine(native("morvi_uuid_v7", 2L, TRUE, NULL, NULL, "fraction", "process", FALSE)), raws_of_version(2, 7L))
check("morvi_v7_fraction bad count", call_routine(native("morvi_uuid_v7", NA, FALSE, NULL, NULL, "fraction", "process", FALSE)),
      is_morvi_error("^`n` must be a single non-negative whole number, not NA\\.$"))
# The host's state: refused first, as a state once mapped is kept.
Sys.setenv(MORVI_HOST_STATE_DIR = file.path(tempdir(), "none"))
check("morvi_v7_host state unavailable", call_routine(native("morvi_uuid_v7", 2L, FALSE, NULL, NULL, "counter", "host", FALSE)),
      is_morvi_error("^The host's shared version 7 state could not be used, so no UUID was made \\(.*/none/morvi-v7-host"))
Sys.setenv(MORVI_HOST_STATE_DIR = tempdir())
check("morvi_v7_host", call_routine(native("morvi_uuid_v7", 5L, FALSE, NULL, NULL, "counter", "host", FALSE)),
      function(o) texts_of_version(5, 7L)(o) && !is.unsorted(o$value, strictly = TRUE))
check("morvi_v7_host fraction raw", call_routine(native("morvi_uuid_v7", 2L, TRUE, NULL, NULL, "fraction", "host", FALSE)), raws_of_version(2, 7L))
check("morvi_v7_host record", call_routine(native("morvi_uuid_v7", 3L, FALSE, NULL, "uuid", "fraction", "host", FALSE)),
      function(o) inherits(o$value, "morvi_uuid") &&
        texts_of_version(3, 7L)(list(value = native("morvi_format", o$value, "hyphenated", FALSE))))
check("morvi_v7_host as_raw with a form", call_routine(native("morvi_uuid_v7", 1L, TRUE, NULL, "string", "counter", "host", FALSE)),
      is_morvi_error("^`as_raw` must be FALSE when `as` is \"string\""))
Sys.unsetenv("MORVI_HOST_STATE_DIR")
check("morvi_v7_fraction_at", call_routine(native("morvi_uuid_v7", 3L, FALSE, c(1.0005, 1.00025, 1.0005), NULL, "fraction", "process", FALSE)),
      function(o) texts_of_version(3, 7L)(o) && identical(substr(o$value, 15, 18), c("7800", "7400", "7800")) &&
        o$value[1] < o$value[3])
if (!torture) {
  check("morvi_v7_fraction_at long unsorted",
        call_routine(native("morvi_uuid_v7", 5000L, TRUE, rev(seq_len(5000)) / 7, NULL, "fraction", "process", FALSE)), raws_of_version(5000, 7L))
}
check("morvi_v7_fraction_at time out of range", call_routine(native("morvi_uuid_v7", 1L, FALSE, 3e11, NULL, "fraction", "process", FALSE)),
      is_morvi_error("^`time` must lie from 1970"))
check("morvi_uuid_timestamp fraction", call_routine(native("morvi_uuid_timestamp",
                                                      c("01234567-89ab-7abc-bfed-cba987654321", NA, "zz"),
                                                      "fraction", "text", "rfc")),
      # The double after the step's nearest, which reads as the step again.
      function(o) identical(as.vector(unclass(o$value)), c(1250999896.4916711, NA, NA)))
check("morvi_seed_open", call_routine(native("morvi_seed_open", 42)), function(o) identical(o$value, 1L))
check("seeded draws", call_routine(native("morvi_v4", 1L, FALSE)),
      function(o) identical(o$value, "1f76e526-510a-436a-a25c-8b5c597febb4"))
check("morvi_seed_close", call_routine(native("morvi_seed_close", 1L)), function(o) is.null(o$value))
check("morvi_seed_open bad seed", call_routine(native("morvi_seed_open", 0.5)),
      is_morvi_error("^`seed` must be a single whole number from -2\\^53 to 2\\^53, not 0.5\\.$"))
check("morvi_seed_close bad depth", call_routine(native("morvi_seed_close", -1)),
      is_morvi_error("^`depth` must be a single non-negative whole number"))

# ---- faults from the OS, through the preloaded shim -------------------------
if (shim) {
  with_env <- function(vars, expr) {
    do.call(Sys.setenv, as.list(vars))
    on.exit(Sys.unsetenv(names(vars)))
    expr
  }
  for (name in names(generators)) {
    routine <- paste0("uuid_core_", name)
    f <- generators[[name]]$f
    # EIO, EPERM, ENOSYS, EAGAIN: codes that fill_random does not retry.
    code <- c(v4 = 5, v1 = 1, v6 = 38, v7 = 11)[[name]]
    check(paste(name, "random source fails"),
          with_env(c(MORVI_FAIL_GETRANDOM = paste0("2:", code)),
                   call_routine(f(3L, TRUE))),
          panicked(routine))
    if (name != "v4") {
      check(paste(name, "clock before 1970"),
            with_env(c(MORVI_FAKE_REALTIME = "-5.5"), call_routine(f(2L, FALSE))),
            panicked(routine))
    }
    check(paste(name, "after the faults"), call_routine(f(2L, FALSE)), texts_of_version(2, generators[[name]]$v))
  }
  check("morvi_v6_at random source fails",
        with_env(c(MORVI_FAIL_GETRANDOM = "2"), call_routine(native("morvi_uuid_v6", 3L, FALSE, NULL, 0, NULL, NULL, FALSE))),
        is_morvi_error("^The operating system's random number generator failed"))
  check("morvi_v7_fraction clock before 1970",
        with_env(c(MORVI_FAKE_REALTIME = "-5.5"), call_routine(native("morvi_uuid_v7", 2L, FALSE, NULL, NULL, "fraction", "process", FALSE))),
        is_morvi_error("^The system clock could not be read as a time this UUID can hold"))
  check("morvi_v6_fixed clock before 1970",
        with_env(c(MORVI_FAKE_REALTIME = "-5.5"), call_routine(native("morvi_uuid_v6", 2L, FALSE, NULL, NULL, NULL, 7, FALSE))),
        is_morvi_error("^The system clock could not be read as a time this UUID can hold"))
  check("morvi_v1_fixed random source fails",
        with_env(c(MORVI_FAIL_GETRANDOM = "1"), call_routine(native("morvi_uuid_v1", 3L, FALSE, NULL, 0, NULL, 7, FALSE))),
        is_morvi_error("^The operating system's random number generator failed"))
}

# ---- the morvi_uuid vector -------------------------------------------------
uuid_vector <- function(text) structure(text, class = c("morvi_uuid", "vctrs_vctr", "character"))
check("uuid from text", call_routine(native("morvi_uuid", c(forms, NA))),
      function(o) identical(unclass(o$value), c(rep(example, 5), NA)))
check("uuid from bytes", call_routine(native("morvi_uuid", list(example_raw, NULL))),
      function(o) identical(unclass(o$value), c(example, NA)))
check("uuid from the vector", call_routine(native("morvi_uuid", uuid_vector(c(NA, example)))),
      function(o) identical(unclass(o$value), c(NA, example)))
check("uuid bad text", call_routine(native("morvi_uuid", c(example, "zz"))),
      is_morvi_error("^`x` must contain only UUID text, but element 2 is not: \"zz\"\\.$"))
check("uuid vector not canonical", call_routine(native("morvi_version", uuid_vector(c(example, toupper(example))))),
      function(o) identical(o$value, c(4L, NA)))
check("uuid vector not canonical, refused", call_routine(native("morvi_format", uuid_vector(c(example, "x")), "simple", FALSE)),
      is_morvi_error("^`x` must be a valid <morvi_uuid> vector, but element 2 holds"))
check("uuid vector not character", call_routine(native("morvi_format", uuid_vector(list(1, 2)), "simple", FALSE)),
      is_morvi_error("^`x` must be a valid <morvi_uuid> vector, a character vector of canonical UUID text"))
check("format the vector", call_routine(native("morvi_format", uuid_vector(c(example, NA)), "simple", FALSE)),
      function(o) identical(o$value, c(gsub("-", "", example), NA)))
check("version of the vector", call_routine(native("morvi_version", uuid_vector("00000000-0000-7000-8000-000000000000"))),
      function(o) identical(o$value, 7L))
check("uuid of a rewritten vector, read again", call_routine(native("morvi_uuid", uuid_vector(c(NA, toupper(example))))),
      function(o) identical(unclass(o$value), c(NA, example)))
check("order of the vector", call_routine(native("morvi_uuid_order", uuid_vector(c(uuid_max(), NA, example)), FALSE, 2L)),
      function(o) identical(o$value, c(3L, 1L, 2L)))

check("morvi_v4_as", call_routine(native("morvi_v4_as", 3, FALSE, "uuid")),
      function(o) inherits(o$value, "morvi_uuid") &&
        texts_of_version(3, 4L)(list(value = native("morvi_format", o$value, "hyphenated", FALSE))))
check("morvi_v4_as raw", call_routine(native("morvi_v4_as", 2, TRUE, "raw")), raws_of_version(2, 4L))
check("morvi_v4_as bad form", call_routine(native("morvi_v4_as", 2, FALSE, 1)), is_morvi_error("^`as` must be one of"))
check("morvi_v4_as bad count", call_routine(native("morvi_v4_as", -1, FALSE, "uuid")),
      is_morvi_error("^`n` must be a single non-negative whole number, not -1\\.$"))
for (name in c("v1", "v6", "v7")) {
  routine <- paste0("morvi_", name, "_uuid")
  v <- generators[[name]]$v
  check(routine, call_routine(native(routine, 3)),
        function(o) inherits(o$value, "morvi_uuid") && texts_of_version(3, v)(list(value = unclass(o$value))))
  check(paste(routine, "bad count"), call_routine(native(routine, -1)),
        is_morvi_error("^`n` must be a single non-negative whole number, not -1\\.$"))
}

# ---- spellings, byte orders and halves ----------------------------------------
ulid <- "2X7Y0W59Z49CCRWRRC5YDQMGER"
guid_raw <- example_raw[c(4:1, 6:5, 8:7, 9:16)]
check("morvi_spell", call_routine(native("morvi_spell", c(a = example, b = NA), "ulid", FALSE, "rfc")),
      function(o) identical(o$value, c(a = ulid, b = NA)))
check("morvi_spell guid bytes", call_routine(native("morvi_spell", list(guid_raw), "simple", FALSE, "guid")),
      function(o) identical(o$value, gsub("-", "", example)))
check("morvi_spell bad style", call_routine(native("morvi_spell", example, "base36", FALSE, "rfc")),
      is_morvi_error("^`style` must be one of .*\"base64url\", not \"base36\"\\.$"))
check("morvi_spell bad byte order", call_routine(native("morvi_spell", example, "ulid", FALSE, "le")),
      is_morvi_error("^`byte_order` must be one of \"rfc\", \"guid\", not \"le\"\\.$"))
check("morvi_read", call_routine(native("morvi_read", c(ulid, NA), "raw", "ulid", NULL, "guid")),
      function(o) identical(o$value, list(guid_raw, NULL)))
check("morvi_read strict", call_routine(native("morvi_read", c(example, uuid_nil(), "x"), "strict", "text", NULL, "rfc")),
      function(o) identical(o$value, c(TRUE, TRUE, FALSE)))
check("morvi_read int64", call_routine(native("morvi_read", example, "int64", "text", NULL, "rfc")),
      function(o) is.list(o$value) && length(o$value) == 2 && is.double(o$value[[1]]))
check("morvi_read refused", call_routine(native("morvi_read", c(ulid, "x"), "uuid", "ulid", NULL, "rfc")),
      is_morvi_error("^`x` must contain only ulid text of UUIDs, but element 2 is not: \"x\"\\.$"))
check("morvi_read bad view", call_routine(native("morvi_read", ulid, "bits", "ulid", NULL, "rfc")),
      is_morvi_error("^`as` must be one of .*, not \"bits\"\\.$"))
check("morvi_typeid", call_routine(native("morvi_typeid", example_raw, "user", "rfc")),
      function(o) identical(o$value, "user_2x7y0w59z49ccrwrrc5ydqmger"))
check("morvi_typeid no prefix", call_routine(native("morvi_typeid", example, NULL, "rfc")),
      is_morvi_error("^`prefix` must be a TypeID prefix"))
check("morvi_read guid bytes refused", call_routine(native("morvi_read", list(raw(3)), "uuid", "text", NULL, "guid")),
      is_morvi_error("has 3 bytes\\.$"))
# integer64's NA, -2^63, has the bits of the double -0.
if (!torture) {
  long <- native("uuid_core_v7", 70000L, FALSE)
  spelled <- native("morvi_spell", long, "base58", FALSE, "rfc")
  check("morvi_read long walk", call_routine(native("morvi_read", spelled, "string", "base58", NULL, "rfc")),
        function(o) identical(o$value, long))
  guid <- native("morvi_read", long, "raw", "text", NULL, "guid")
  check("morvi_spell long guid walk", call_routine(native("morvi_spell", guid, "hyphenated", FALSE, "guid")),
        function(o) identical(o$value, long))
}
# ---- nodes and clock sequences; timestamps and conversions as read ------------
fixed_v1 <- "04c29687-833b-11ee-9234-0123456789ab"
fixed_v6 <- "1ee833b0-4c29-6687-9234-0123456789ab"
check("morvi_v1_fixed", call_routine(native("morvi_uuid_v1", 2L, FALSE, NULL, 1700000000.1234567, "01:23:45:67:89:ab", 4660L, FALSE)),
      function(o) identical(o$value, rep(fixed_v1, 2)))
check("morvi_v6_fixed raw nodes", call_routine(native("morvi_uuid_v6", 2L, TRUE, NULL, c(1700000000.1234567, 0),
                                                      list(as.raw(c(1, 0x23, 0x45, 0x67, 0x89, 0xab)), as.raw(1:6)), 4660, FALSE)),
      function(o) identical(o$value[[1]], uuid_parse(fixed_v6, as = "raw")[[1]]) && length(o$value) == 2)
check("morvi_v6_fixed from the clock", call_routine(native("morvi_uuid_v6", 3L, FALSE, NULL, NULL, factor("0123456789ab"), NULL, FALSE)),
      texts_of_version(3, 6))
check("morvi_v1_fixed bad node", call_routine(native("morvi_uuid_v1", 2L, FALSE, NULL, NULL, c("0123456789ab", "01:23"), NULL, FALSE)),
      is_morvi_error("^`node` must hold nodes of 12 hexadecimal digits.*element 2 is not: \"01:23\"\\.$"))
check("morvi_v1_fixed not a node", call_routine(native("morvi_uuid_v1", 1L, FALSE, NULL, NULL, 1, NULL, FALSE)),
      is_morvi_error("^`node` must be a character vector of nodes"))
check("morvi_v6_fixed bad clock_seq", call_routine(native("morvi_uuid_v6", 2L, FALSE, NULL, NULL, NULL, c(1, 16384), FALSE)),
      is_morvi_error("^`clock_seq` must hold whole numbers from 0 to 16383, but element 2 is 16384\\.$"))
check("morvi_v6_fixed lengths", call_routine(native("morvi_uuid_v6", 3L, FALSE, NULL, NULL, NULL, 1:2, FALSE)),
      is_morvi_error("^`clock_seq` must have length 1 or `n` \\(3\\), not length 2\\.$"))
check("morvi_read ulid timestamp", call_routine(native("morvi_read", c(a = ulid, b = NA), "ulid_timestamp", "ulid", NULL, "rfc")),
      function(o) is.double(o$value) && identical(names(o$value), c("a", "b")) && is.na(o$value[[2]]))
check("morvi_read guid timestamp", call_routine(native("morvi_read", uuid_parse(fixed_v1, as = "raw", byte_order = "guid"),
                                                       "timestamp", "text", NULL, "guid")),
      function(o) identical(o$value, 1700000000.1234567))
check("morvi_v1_to_v6_read", call_routine(native("morvi_uuid_v1_to_v6", uuid_parse(fixed_v1, as = "raw", byte_order = "guid"),
                                                 "raw", "text", "guid")),
      function(o) identical(o$value, uuid_parse(fixed_v6, as = "raw", byte_order = "guid")))
check("morvi_v6_to_v1_read", call_routine(native("morvi_uuid_v6_to_v1", c(uuid_format(fixed_v6, "base58"), NA), NULL, "base58", "rfc")),
      function(o) identical(o$value, c(fixed_v1, NA)))
check("morvi_v6_to_v1_read refused", call_routine(native("morvi_uuid_v6_to_v1", uuid_format(c(fixed_v6, fixed_v1), "base58"),
                                                         NULL, "base58", "rfc")),
      is_morvi_error("^`x` must contain only version 6 UUIDs of the RFC 9562 variant, but element 2 is not"))

# ---- order and ranks of the vector -------------------------------------------
ordered_text <- c(uuid_max(), NA, example, uuid_nil(), example)
check("uuid order", call_routine(native("morvi_uuid_order", ordered_text, TRUE, 2L)),
      function(o) identical(o$value, c(1L, 3L, 5L, 4L, 2L)))
check("uuid order drops NA", call_routine(native("morvi_uuid_order", ordered_text, FALSE, 0L)),
      function(o) identical(o$value, c(4L, 3L, 5L, 1L)))
check("uuid order bad text", call_routine(native("morvi_uuid_order", c(example, "zz"), FALSE, 1L)),
      is_morvi_error("^`x` must contain only UUID text, but element 2 is not: \"zz\"\\.$"))
check("uuid ranks", call_routine(native("morvi_uuid_rank", ordered_text)),
      function(o) identical(o$value, c(3L, NA, 2L, 1L, 2L)))
check("uuid sort", call_routine(native("morvi_uuid_sort", uuid_vector(ordered_text), TRUE, 1L)),
      function(o) identical(o$value, uuid_vector(ordered_text[c(2L, 1L, 3L, 5L, 4L)])))
check("uuid sort bad text", call_routine(native("morvi_uuid_sort", uuid_vector(c(example, NA, toupper(example))), FALSE, 0L)),
      is_morvi_error("^`x` must be a valid <morvi_uuid> vector, but element 3 holds"))

# ---- one routine per exported function -----------------------------------------
# Each takes the exported function's arguments as the caller gave them, R's
# defaults included.
is_uuid_vector <- function(n) function(o) inherits(o$value, "morvi_uuid") && length(o$value) == n
check("morvi_uuid_v7 default", call_routine(native("morvi_uuid_v7", 1L, FALSE, NULL, NULL, c("counter", "fraction"),
                                                   c("process", "host"), TRUE)), texts_of_version(1, 7L))
check("morvi_uuid_v7 times, fraction, vector", call_routine(native("morvi_uuid_v7", 1L, FALSE, times, "uuid", "fraction",
                                                                   "process", TRUE)), is_uuid_vector(4))
check("morvi_uuid_v7 POSIXlt", call_routine(native("morvi_uuid_v7", 2L, TRUE, as.POSIXlt(.POSIXct(1, tz = "UTC")), NULL,
                                                   "counter", "process", FALSE)), raws_of_version(2, 7L))
check("morvi_uuid_v7 host with time", call_routine(native("morvi_uuid_v7", 1L, FALSE, 1, NULL, "counter", "host", TRUE)),
      is_morvi_error("^`scope = \"host\"` orders the UUIDs made at the clock's time"))
check("morvi_uuid_v7 bad precision", call_routine(native("morvi_uuid_v7", 1L, FALSE, NULL, NULL, "nope", "process", TRUE)),
      is_morvi_error("^`precision` must be one of \"counter\", \"fraction\", not \"nope\"\\.$"))
for (v in c(1L, 6L)) {
  name <- paste0("morvi_uuid_v", v)
  check(paste(name, "clock"), call_routine(native(name, 3L, FALSE, NULL, NULL, NULL, NULL, FALSE)), texts_of_version(3, v))
  check(paste(name, "fixed, n from clock_seq"), call_routine(native(name, 1L, FALSE, "uuid", 1700000000.1234567,
                                                                    "0123456789ab", c(1L, 2L), TRUE)), is_uuid_vector(2))
  check(paste(name, "times raw"), call_routine(native(name, 1L, FALSE, "raw", c(0, 1), NULL, NULL, TRUE)),
        raws_of_version(2, v))
  check(paste(name, "lengths"), call_routine(native(name, 3L, FALSE, NULL, NULL, NULL, 1:2, FALSE)),
        is_morvi_error("^`clock_seq` must have length 1 or `n` \\(3\\), not length 2\\.$"))
}
check("morvi_uuid_nil vector", call_routine(native("morvi_uuid_nil", FALSE, "uuid")), is_uuid_vector(1))
check("morvi_uuid_max raw", call_routine(native("morvi_uuid_max", TRUE, NULL)), function(o) identical(o$value, as.raw(rep(255, 16))))
check("morvi_uuid_nil as_raw with form", call_routine(native("morvi_uuid_nil", TRUE, "uuid")),
      is_morvi_error("^`as_raw` must be FALSE when `as` is \"uuid\""))
check("morvi_uuid_v8 guid raw", call_routine(native("morvi_uuid_v8", list(guid_raw, NULL), FALSE, "raw", "guid")),
      function(o) is.list(o$value) && length(o$value) == 2 && is.null(o$value[[2]]))
check("morvi_uuid_v8 vector", call_routine(native("morvi_uuid_v8", c(a = example), FALSE, "uuid", c("rfc", "guid"))),
      function(o) is_uuid_vector(1)(o) && is.null(names(o$value)))
check("morvi_uuid_v7_bounds", call_routine(native("morvi_uuid_v7_bounds", c(0, 1), NULL)),
      function(o) is.data.frame(o$value) && identical(dim(o$value), c(2L, 2L)))
check("morvi_uuid_v7_bounds outside", call_routine(native("morvi_uuid_v7_bounds", -1, "raw")),
      is_morvi_error("^`time` must lie from 1970-01-01"))
check("morvi_uuid_validate strict typeid", call_routine(native("morvi_uuid_validate", c(uuid_typeid(example, "user"), "x"),
                                                               "typeid", TRUE, "user", c("rfc", "guid"))),
      function(o) identical(o$value, c(TRUE, FALSE)))
check("morvi_uuid_validate prefix without typeid", call_routine(native("morvi_uuid_validate", example, "text", FALSE, "user", "rfc")),
      is_morvi_error("^`prefix` applies only with `from = \"typeid\"`"))
check("morvi_uuid_version guid", call_routine(native("morvi_uuid_version", list(guid_raw), "guid")),
      function(o) identical(o$value, 4L))
check("morvi_uuid_timestamp", call_routine(native("morvi_uuid_timestamp", c(a = fixed_v1), c("counter", "fraction"), "text",
                                                  c("rfc", "guid"))),
      function(o) inherits(o$value, "POSIXct") && identical(unclass(o$value)[["a"]], 1700000000.1234567))
check("morvi_uuid_timestamp fraction of ulid", call_routine(native("morvi_uuid_timestamp", ulid, "fraction", "ulid", "rfc")),
      is_morvi_error("^`precision = \"fraction\"` reads version 7 UUIDs only"))
check("morvi_uuid_v1_to_v6 vector stays", call_routine(native("morvi_uuid_v1_to_v6", as_uuid(fixed_v1), NULL, "text", "rfc")),
      function(o) identical(unclass(o$value), fixed_v6) && inherits(o$value, "morvi_uuid"))
check("morvi_uuid_v6_to_v1 refused", call_routine(native("morvi_uuid_v6_to_v1", fixed_v1, NULL, "text", "rfc")),
      is_morvi_error("^`x` must contain only version 6 UUIDs"))
check("morvi_as_uuid base58", call_routine(native("morvi_as_uuid", c(uuid_format(example, "base58"), NA), "base58", NULL, "rfc")),
      function(o) identical(unclass(o$value), c(example, NA)))
check("morvi_as_uuid complex", call_routine(native("morvi_as_uuid", structure(c(readBin(example_raw, "complex"), NA), class = "UUID"),
                                                   "text", NULL, c("rfc", "guid"))),
      function(o) identical(unclass(o$value), c(example, NA)))
check("morvi_uuid_format", call_routine(native("morvi_uuid_format", list(example_raw, NULL), "base58", FALSE, c("rfc", "guid"))),
      function(o) identical(o$value, c(uuid_format(example, "base58"), NA)))
check("morvi_uuid_format upper base64url", call_routine(native("morvi_uuid_format", example, "base64url", TRUE, "rfc")),
      is_morvi_error("^`upper` must be FALSE with `style = \"base64url\"`"))
check("morvi_uuid_parse fields", call_routine(native("morvi_uuid_parse", c(example, example), c("string", "raw", "fields", "int64"),
                                                     "text", NULL, "rfc")),
      function(o) identical(o$value, uuid_parse(c(example, example))))
check("morvi_uuid_parse fields frame", call_routine(native("morvi_uuid_parse", example, "fields", "text", NULL, "guid")),
      function(o) is.data.frame(o$value) && nrow(o$value) == 1)
# The raw list made in the pass that reads each element: bytes, and the
# class's canonical text, in the GUID order.
check("morvi_uuid_parse raw bytes guid", call_routine(native("morvi_uuid_parse", list(example_raw, NULL), "raw",
                                                            "text", NULL, "guid")),
      function(o) identical(o$value, list(example_raw, NULL)))
check("morvi_uuid_parse raw class guid", call_routine(native("morvi_uuid_parse", as_uuid(c(example, NA)), "raw",
                                                            "text", NULL, "guid")),
      function(o) identical(o$value, list(example_raw[c(4:1, 6:5, 8:7, 9:16)], NULL)))
if (requireNamespace("bit64", quietly = TRUE)) {
  halves <- uuid_parse(c(example, NA), as = "int64")
  check("morvi_uuid_parse int64", call_routine(native("morvi_uuid_parse", c(example, NA), "int64", "text", NULL, "rfc")),
        function(o) identical(o$value, halves))
  check("morvi_uuid_from_int64", call_routine(native("morvi_uuid_from_int64", halves$msb, halves$lsb, c("string", "raw", "uuid"))),
        function(o) identical(o$value, c(example, NA)))
  check("morvi_uuid_from_int64 not a half", call_routine(native("morvi_uuid_from_int64", halves$msb, 1, "raw")),
        is_morvi_error("^`lsb` must be a bit64::integer64 vector, not 1\\.$"))
}

# ---- every registered routine is called above --------------------------------
registered <- sub("^wrap__", "", names(getDLLRegisteredRoutines("morvi")$.Call))
check("every registered routine is covered", list(value = setdiff(registered, called)),
      function(o) length(o$value) == 0)
# Calls outside the cases too (inputs made by a routine, checks that call one).
check("no routine changed an argument", list(value = unique(changed_arguments)),
      function(o) length(o$value) == 0)

cat(if (failures == 0) "all cases passed\n" else sprintf("%d cases failed\n", failures))
quit(status = if (failures == 0) 0 else 1, save = "no")
