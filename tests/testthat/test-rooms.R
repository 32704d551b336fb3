# The rooms of src/ (ARCHITECTURE.md, "Rooms"), checked over what each file
# reaches: the closure of its #include "..." lines, so that a header which
# pulls in another room counts as the room's own include. Needs the source
# tree.

src_dir <- function() test_path("..", "..", "src")

skip_if_no_sources <- function() {
  skip_if_not(dir.exists(file.path(src_dir(), "host", "fixed")), "not run from the source tree")
}

source_files <- function() {
  files <- list.files(src_dir(), pattern = "\\.(h|cpp)$", recursive = TRUE)
  expect_true(length(files) > 0)
  files
}

# The quoted includes of `file`, as paths under `src` (the package compiles
# with -I. there).
quoted_includes <- function(file, src = src_dir()) {
  lines <- readLines(file.path(src, file), warn = FALSE)
  sub('^\\s*#\\s*include\\s+"([^"]+)".*$', "\\1",
      grep('^\\s*#\\s*include\\s+"', lines, value = TRUE))
}

# Every file that `file` reaches through quoted includes, itself excluded.
# An include that names no file under src/ is kept as it is written, so
# that a rule about its room still applies to it.
include_closure <- function(file, src = src_dir()) {
  seen <- character()
  todo <- quoted_includes(file, src)
  while (length(todo)) {
    next_file <- todo[[1]]
    todo <- todo[-1]
    if (next_file %in% seen) next
    seen <- c(seen, next_file)
    if (file.exists(file.path(src, next_file))) todo <- c(todo, quoted_includes(next_file, src))
  }
  setdiff(seen, file)
}

# "<file> reaches <include>" for every include of `files` that breaks `rule`,
# a function of the including file and the closure, returning the offenders.
room_offences <- function(files, rule) {
  unlist(lapply(files, function(file) {
    bad <- rule(file, include_closure(file))
    if (length(bad)) paste(file, "reaches", bad)
  }))
}

in_room <- function(paths, room) startsWith(paths, paste0(room, "/"))

test_that("the closure follows headers through other headers and survives cycles", {
  # The fixture is a small tree of its own under a temporary src/.
  root <- tempfile("src")
  on.exit(unlink(root, recursive = TRUE))
  dir.create(file.path(root, "host", "fixed"), recursive = TRUE)
  writeLines('#include "host/b.h"', file.path(root, "host", "fixed", "a.cpp"))
  writeLines(c('#include <vector>', '  #  include "host/c.h" // tail'), file.path(root, "host", "b.h"))
  writeLines(c('#include "host/b.h"', '#include "uuid/missing.h"'), file.path(root, "host", "c.h"))
  expect_setequal(include_closure("host/fixed/a.cpp", root),
                  c("host/b.h", "host/c.h", "uuid/missing.h"))
})

test_that("the fixed routines' room reaches only the shared host code", {
  skip_if_no_sources()
  files <- source_files()
  fixed <- files[in_room(files, "host/fixed")]
  expect_true(length(fixed) > 0)
  # The frame (with the failure slot it keeps for the extension routines),
  # unwind protection, R's headers, the builders of held values and the
  # reader of character input.
  shared <- paste0("host/", c("builders.h", "call_entry.h", "character_input.h", "conversion.h",
                              "failures.h", "frame.h", "protect.h", "r_api.h"))
  offences <- room_offences(fixed, function(file, reached) {
    host <- reached[in_room(reached, "host") & !in_room(reached, "host/fixed")]
    setdiff(host, shared)
  })
  expect_identical(offences, NULL)
})

test_that("only the registration reaches the fixed routines' room from outside it", {
  skip_if_no_sources()
  files <- source_files()
  outside <- files[!in_room(files, "host/fixed") & files != "host/init.cpp"]
  offences <- room_offences(outside, function(file, reached) reached[in_room(reached, "host/fixed")])
  expect_identical(offences, NULL)
  # The registration is the one place that sees both lists.
  init <- quoted_includes("host/init.cpp")
  expect_true(all(c("host/fixed/routines.h", "host/routines.h") %in% init))
})

test_that("the core rooms reach no host code, and src/inspect only what it decodes", {
  skip_if_no_sources()
  files <- source_files()
  uuid <- files[in_room(files, "uuid")]
  inspect <- files[in_room(files, "inspect")]
  expect_true(length(uuid) > 0 && length(inspect) > 0)
  expect_identical(room_offences(uuid, function(file, reached) {
    reached[in_room(reached, "host") | in_room(reached, "inspect")]
  }), NULL)
  # The value, its texts and the time layouts with their inverses; nothing
  # of the generators' process state, the host's state or the seeded scopes.
  from_uuid <- paste0("uuid/", c("abort.h", "big_endian.h", "text.h", "time_based.h",
                                 "time_control.h", "time_grid.h", "uuid.h"))
  expect_identical(room_offences(inspect, function(file, reached) {
    direct <- quoted_includes(file)
    c(reached[in_room(reached, "host")],
      setdiff(direct[in_room(direct, "uuid")], from_uuid))
  }), NULL)
})

test_that("R's headers are included only through host/r_api.h", {
  skip_if_no_sources()
  files <- source_files()
  r_header <- "^\\s*#\\s*include\\s*<(R|Rinternals|Rdefines|Rmath|Rinterface|Rembedded|Rversion|Rconfig)\\.h>|^\\s*#\\s*include\\s*<R_ext/"
  includers <- files[vapply(files, function(file) {
    any(grepl(r_header, readLines(file.path(src_dir(), file), warn = FALSE)))
  }, TRUE)]
  expect_identical(includers, "host/r_api.h")
})

test_that("the files that test only the fixed routines are the ones named test-fixed-", {
  skip_if_no_sources()
  exports <- getNamespaceExports("morvi")
  fixed <- c("uuid_core_[a-z0-9_]+", "get_morvi_metadata", "make_morvi_wrappers")
  calls_of <- function(file, names) {
    code <- sub("#.*$", "", readLines(file, warn = FALSE))
    any(grepl(paste0("(^|[^A-Za-z0-9_.:])(", paste(names, collapse = "|"), ")\\("), code))
  }
  mentions_fixed <- function(file) {
    any(grepl(paste0("\\b(", paste(fixed, collapse = "|"), ")\\b"), readLines(file, warn = FALSE)))
  }
  # This file names the fixed routines only to look for them.
  files <- list.files(test_path(), pattern = "^test-.*\\.R$", full.names = TRUE)
  files <- files[basename(files) != "test-rooms.R"]
  named <- startsWith(basename(files), "test-fixed-")
  expect_true(any(named))
  only_fixed <- vapply(files, function(f) mentions_fixed(f) && !calls_of(f, exports), TRUE)
  expect_identical(basename(files[named & !only_fixed]), character())
  expect_identical(basename(files[!named & only_fixed]), character())
})

# "<file>:<line>" for every argument conversion of the host files under
# `src` outside the fixed room and outside `homes`: a function returning a
# Conversion<...> or a convert(SEXP, ...) overload. A template over a bare
# `T` is the frame's machinery (host/conversion.h), not a conversion.
conversions_outside <- function(homes, src = src_dir()) {
  files <- list.files(file.path(src, "host"), pattern = "\\.(h|cpp)$", recursive = TRUE)
  files <- setdiff(file.path("host", files[!startsWith(files, "fixed/")]), homes)
  declares <- "\\bConversion<.*>\\s+[A-Za-z_][A-Za-z0-9_]*\\s*\\(|\\bconvert\\s*\\(\\s*SEXP\\b"
  unlist(lapply(files, function(file) {
    code <- sub("//.*$", "", readLines(file.path(src, file), warn = FALSE))
    generic <- c(FALSE, grepl("^\\s*template\\s*<\\s*class\\s+T\\s*>\\s*$", head(code, -1)))
    hits <- which(grepl(declares, code) & !generic)
    if (length(hits)) paste0(file, ":", hits)
  }))
}

test_that("every argument conversion of the extension routines is in arguments.h or uuid_input.h", {
  homes <- paste0("host/", c("arguments.h", "arguments.cpp", "uuid_input.h", "uuid_input.cpp"))
  # The fixture: both forms are found, in headers and sources, and neither the
  # frame's generic template, a call, a comment nor the fixed room counts.
  root <- tempfile("src")
  on.exit(unlink(root, recursive = TRUE))
  dir.create(file.path(root, "host", "fixed"), recursive = TRUE)
  writeLines(c("template <class T>", "auto convert(SEXP object, T* tag, ArgIndex) {",
               "  return std::get<Seconds>(convert_seconds(object));", "}"),
             file.path(root, "host", "conversion.h"))
  writeLines(c("// Conversion<Seed> convert_seed(SEXP object);", "struct Seed {};",
               "inline Conversion<Seed> convert(SEXP object, Seed*) { return {}; }"),
             file.path(root, "host", "seeds.h"))
  writeLines("Conversion<Names> convert_names(SEXP object, int arg) {",
             file.path(root, "host", "names.cpp"))
  writeLines("Conversion<Count> convert_count(SEXP object);", file.path(root, "host", "arguments.h"))
  writeLines("Conversion<Text> convert(SEXP object, Text*);", file.path(root, "host", "fixed", "convert.h"))
  expect_setequal(conversions_outside(homes, root), c("host/seeds.h:3", "host/names.cpp:1"))

  skip_if_no_sources()
  expect_identical(conversions_outside(homes), NULL)
})
