#' Name-based UUIDs (versions 3 and 5)
#'
#' Derive UUIDs from pairs of a namespace UUID and a name: the hash of the
#' namespace's 16 bytes followed by the name's bytes, cut to 16 bytes, with
#' the version and variant bits set. `uuid_v5()` hashes with SHA-1 (version
#' 5), `uuid_v3()` with MD5 (version 3). The same pair gives the same UUID on
#' any machine, at any time, and in any other implementation of RFC 9562.
#' For new systems RFC 9562 recommends version 5; version 3 is there to
#' reproduce keys that other systems made with it.
#'
#' RFC 9562 defines namespaces for common kinds of names (pass them as text
#' like any other namespace):
#'
#' | Names | Namespace UUID |
#' |---|---|
#' | domain names | `"6ba7b810-9dad-11d1-80b4-00c04fd430c8"` |
#' | URLs | `"6ba7b811-9dad-11d1-80b4-00c04fd430c8"` |
#' | ISO object identifiers | `"6ba7b812-9dad-11d1-80b4-00c04fd430c8"` |
#' | X.500 distinguished names | `"6ba7b814-9dad-11d1-80b4-00c04fd430c8"` |
#'
#' Any UUID serves as a namespace of your own, for instance one made once
#' with [uuid_v4()] and kept.
#'
#' @section Encoding of names:
#' A name is hashed as UTF-8, as other systems (Python, Go, npm, PostgreSQL)
#' do: names marked as latin1, or in the native encoding of a locale that is
#' not UTF-8, are translated to UTF-8 first (as by [enc2utf8()]), so `"café"`
#' gives one UUID whatever its encoding in R. Strings marked as `"bytes"` are
#' hashed as stored, byte for byte, which is the way to hash bytes that are
#' no text in any encoding.
#'
#' @param namespace A character vector of namespace UUIDs, in any form that
#'   [uuid_validate()] accepts, or a `morvi_uuid` vector ([as_uuid()]).
#' @param name A character vector of names, hashed as UTF-8 (see "Encoding
#'   of names"). An empty string is a valid name.
#' @inheritParams uuid_v4
#' @details `namespace` and `name` must have the same length, or one of them
#'   length 1, in which case it is recycled to the length of the other. Every
#'   namespace other than `NA` must be UUID text. Where the namespace or the
#'   name is `NA`, so is the result.
#' @return With `as_raw = FALSE`, a character vector of canonical texts, one
#'   per pair, `NA` where the namespace or the name is `NA`. With
#'   `as_raw = TRUE`, a list of raw vectors of 16 bytes, with `NULL` where the
#'   namespace or the name is `NA`. With `as = "uuid"`, a `morvi_uuid` vector,
#'   missing where the namespace or the name is `NA`.
#' @family generators
#' @export
#' @examples
#' dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
#' uuid_v5(dns, "www.example.com")
#' uuid_v5(dns, c("a.example", "b.example", NA))
#' identical(uuid_v5(dns, "x"), uuid_v5(toupper(dns), "x"))
#'
#' # RFC 9562's version 3 example.
#' uuid_v3(dns, "www.example.com")
#'
#' # The same visible name in two encodings gives one UUID.
#' latin1 <- iconv("caf\u00e9", "UTF-8", "latin1")
#' identical(uuid_v5(dns, latin1), uuid_v5(dns, "caf\u00e9"))
uuid_v5 <- function(namespace, name, as_raw = FALSE, as = NULL) {
  form <- generated_form(as_raw, as, sys.call())
  as_raw <- form_as_raw(as_raw, form)
  pairs <- name_based_pairs(namespace, name, as_raw, sys.call())
  as_generated(name_based_result(pairs, .Call(wrap__morvi_v5, pairs$namespace, pairs$name, as_raw)),
               form)
}

#' @rdname uuid_v5
#' @export
uuid_v3 <- function(namespace, name, as_raw = FALSE, as = NULL) {
  form <- generated_form(as_raw, as, sys.call())
  as_raw <- form_as_raw(as_raw, form)
  pairs <- name_based_pairs(namespace, name, as_raw, sys.call())
  as_generated(name_based_result(pairs, .Call(wrap__morvi_v3, pairs$namespace, pairs$name, as_raw)),
               form)
}

# The checks, encoding and NA rules shared by versions 3 and 5: the pairs
# for the native routine (which recycles a length-1 argument itself and is
# given no NA), and where their results go. Every fault of the caller's is
# found here, so the routine's own failures are internal ones.
name_based_pairs <- function(namespace, name, as_raw, call) {
  if (is_uuid(namespace)) namespace <- as.character(namespace)
  namespace <- check_text(namespace, "namespace", call)
  name <- check_text(name, "name", call)
  check_flag(as_raw, "as_raw", call)
  n_namespace <- length(namespace)
  n_name <- length(name)
  if (n_namespace != n_name && n_namespace != 1L && n_name != 1L) {
    abort_arg(paste0("`namespace` and `name` must have the same length, or one of them ",
                     "length 1, not lengths ", n_namespace, " and ", n_name, "."),
              call)
  }
  check_uuid_text(namespace, "namespace", call)
  name <- enc2utf8(name)
  if (!anyNA(namespace) && !anyNA(name)) {
    return(list(namespace = namespace, name = name, present = NULL))
  }
  n <- if (n_namespace == 0L || n_name == 0L) 0L else max(n_namespace, n_name)
  namespace <- rep_len(namespace, n)
  name <- rep_len(name, n)
  present <- !(is.na(namespace) | is.na(name))
  list(namespace = namespace[present], name = name[present], present = present,
       as_raw = as_raw)
}

# The routine's `values` in place, with NA (or NULL in the raw form) where a
# namespace or name was NA.
name_based_result <- function(pairs, values) {
  if (is.null(pairs$present)) return(values)
  out <- if (pairs$as_raw) vector("list", length(pairs$present))
         else rep(NA_character_, length(pairs$present))
  out[pairs$present] <- values
  out
}
