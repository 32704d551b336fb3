# Arguments that look close enough to pass a loosened check but must not: a
# logical that is not all NA is no text (uuid_v5 would hash "TRUE"), and a
# number with a class carries a meaning (units, dates) that a count must not
# silently drop.

dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"

test_that("logical values other than NA are not text, for every text argument", {
  not_text <- list(TRUE, FALSE, c(NA, TRUE))
  calls <- list(
    x = list(uuid_validate, uuid_version, uuid_parse, uuid_timestamp),
    name = list(function(v) uuid_v5(dns, v)),
    namespace = list(function(v) uuid_v5(v, "www.example.com"))
  )
  # The inspectors and the namespace take UUID bytes as well as text, and
  # the names take bytes too, and say so.
  expected <- c(x = "a character vector or UUID bytes \\(.*\\)",
                name = "a character vector or a list of raw vectors",
                namespace = "a character vector or UUID bytes \\(.*\\)")
  for (arg in names(calls)) {
    for (f in calls[[arg]]) {
      for (value in not_text) {
        expect_error(f(value), paste0("^`", arg, "` must be ", expected[[arg]], ", not ",
                                      "(TRUE|FALSE|a logical vector of length 2)\\.$"),
                     class = "morvi_error")
      }
    }
  }
})

test_that("a number with a class is not a count", {
  classed <- list(units = structure(2, class = "units"), Date = structure(2, class = "Date"),
                  difftime = as.difftime(2, units = "secs"))
  for (class in names(classed)) {
    for (generate in list(uuid_v1, uuid_v4, uuid_v6, uuid_v7)) {
      expect_error(generate(classed[[class]]),
                   paste0("^`n` must be a single non-negative whole number, ",
                          "not an object of class <", class, ">\\.$"),
                   class = "morvi_error")
    }
  }
})
