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
#' gives one UUID whatever its encoding in R. A name that would be taken as
#' it is (marked UTF-8, or native in a UTF-8 locale) must be valid UTF-8: a
#' string such as `"caf\xe9"` read from a latin1 file without its encoding is
#' an error that names the element, since no other system would hash those
#' bytes for that text. Declare the encoding it has (`Encoding(x) <-
#' "latin1"`, or `iconv(x, from, "UTF-8")`), or mark it `"bytes"`.
#'
#' Strings marked as `"bytes"`, and names given as raw vectors, are hashed as
#' stored, byte for byte, which is the way to hash bytes that are no text in
#' any encoding.
#'
#' @param namespace The namespace UUIDs, in any form that [uuid_validate()]
#'   accepts: text, bytes (a list of raw vectors of 16 bytes, a raw matrix of
#'   16 rows or one raw vector of 16 bytes) or a `morvi_uuid` vector
#'   ([as_uuid()]).
#' @param name The names: a character vector (or a factor), hashed as UTF-8
#'   (see "Encoding of names"), or the names' bytes as a list of raw vectors
#'   (such as a `blob`), hashed as they are. An empty string is a valid name.
#' @inheritParams uuid_v4
#' @details `namespace` and `name` must have the same length, or one of them
#'   length 1, in which case it is recycled to the length of the other. Every
#'   namespace other than `NA` (or `NULL` in a list) must be a UUID. Where the
#'   namespace or the name is missing (`NA`, or `NULL` in a list), so is the
#'   result.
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
#'
#' # Bytes as names, and a namespace as bytes or as a morvi_uuid vector.
#' uuid_v5(dns, list(charToRaw("www.example.com"), as.raw(c(0, 255))))
#' uuid_v5(as_uuid(dns), "www.example.com", as = "uuid")
uuid_v5 <- function(namespace, name, as_raw = FALSE, as = NULL) {
  .Call(wrap__morvi_v5, namespace, name, as_raw, as)
}

#' @rdname uuid_v5
#' @export
uuid_v3 <- function(namespace, name, as_raw = FALSE, as = NULL) {
  .Call(wrap__morvi_v3, namespace, name, as_raw, as)
}
