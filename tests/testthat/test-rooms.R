# The fixed routines' room (src/host/fixed/): no file outside it includes its
# headers except the registration, which joins the two routine lists, and it
# includes no extension-only header. Needs the source tree.

host_includes <- function(file) {
  lines <- readLines(file, warn = FALSE)
  sub('^\\s*#\\s*include\\s+"([^"]+)".*$', "\\1",
      grep('^\\s*#\\s*include\\s+"host/', lines, value = TRUE))
}

test_that("only the registration includes the fixed routines' room from outside it", {
  src <- test_path("..", "..", "src")
  skip_if_not(dir.exists(file.path(src, "host", "fixed")), "not run from the source tree")
  files <- list.files(src, pattern = "\\.(h|cpp)$", recursive = TRUE)
  expect_true(length(files) > 0)
  in_wing <- startsWith(files, "host/fixed/")
  expect_true(any(in_wing))
  # The shared host code that the room may use.
  shared <- paste0("host/", c("call_entry.h", "conversion.h", "frame.h", "protect.h",
                              "r_api.h", "result.h", "character_input.h"))
  offences <- character()
  for (file in files) {
    includes <- host_includes(file.path(src, file))
    wing <- startsWith(includes, "host/fixed/")
    bad <- if (startsWith(file, "host/fixed/")) {
      includes[!wing & !includes %in% shared]
    } else if (file != "host/init.cpp") {
      includes[wing]
    } else {
      character()
    }
    offences <- c(offences, if (length(bad)) paste(file, "includes", bad))
  }
  expect_identical(offences, character())
  # The registration is the one place that sees both lists.
  init <- host_includes(file.path(src, "host", "init.cpp"))
  expect_true(all(c("host/fixed/routines.h", "host/routines.h") %in% init))
})
