# A default that lists the names an argument takes, `c("rfc", "guid")`, is a
# call of c() that R evaluates on every call that leaves the argument out:
# about 0.15 us each, a tenth of a single uuid_v7(). Each such default of the
# package's functions is stored as the vector it makes. It prints and
# deparses as the same `c(...)`, so the help's usage and R CMD check's
# comparison of it are unchanged. This file is sourced last, once every
# function exists.
literal_defaults <- function(f) {
  defaults <- formals(f)
  literal <- vapply(defaults, function(d) {
    is.call(d) && identical(d[[1L]], quote(c)) && length(d) > 1L &&
      all(vapply(as.list(d)[-1L], function(a) is.character(a) && length(a) == 1L, NA))
  }, NA)
  if (!any(literal)) return(f)
  for (name in names(defaults)[literal]) defaults[[name]] <- eval(defaults[[name]], baseenv())
  formals(f) <- defaults
  f
}
store_literal_defaults <- function(ns) {
  for (name in ls(ns, all.names = TRUE)) {
    f <- get(name, envir = ns, inherits = FALSE)
    if (is.function(f) && !startsWith(name, "uuid_core_")) {
      assign(name, literal_defaults(f), envir = ns)
    }
  }
}
store_literal_defaults(environment())
