#' Random UUIDs (version 4)
#'
#' Generates version 4 UUIDs: 122 random bits, with the version and variant
#' bits of RFC 9562 in the remaining six. Every UUID is one fresh request of
#' 16 bytes to the operating system's cryptographically secure random
#' generator; nothing is drawn ahead or kept between calls, and R's own random
#' number generator and seed are neither used nor changed.
#'
#' @param n The number of UUIDs, a single non-negative whole number. With
#'   `n = 0` the result is empty.
#' @param as_raw `FALSE` (the default) for canonical text, `TRUE` for raw bytes.
#' @param as The form of the result, which `as_raw` chooses when `as` is left
#'   `NULL`: `"string"` for canonical text, `"raw"` for raw bytes, `"uuid"` for
#'   a compact [`morvi_uuid`][as_uuid] vector. With `as` given, `as_raw` must
#'   be left `FALSE` (or be `TRUE` with `as = "raw"`).
#' @return With `as_raw = FALSE`, a character vector of length `n` holding
#'   canonical texts: 36 characters, lower-case hexadecimal digits in groups of
#'   8, 4, 4, 4 and 12 joined by hyphens. With `as_raw = TRUE`, a list of `n`
#'   raw vectors of 16 bytes each, the most significant byte first. With
#'   `as = "uuid"`, a `morvi_uuid` vector of length `n`.
#' @family generators
#' @export
#' @examples
#' uuid_v4()
#' uuid_v4(3)
#' uuid_v4(1, as_raw = TRUE)
#' uuid_v4(3, as = "uuid")
#' uuid_v4(0)
uuid_v4 <- function(n = 1L, as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_v4, n, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") {
    fields <- .Call(wrap__morvi_v4_uuid, n)
    return(new_uuid_vector(fields))
  }
  .Call(wrap__morvi_v4, n, as == "raw")
}

#' Time-ordered UUIDs from Unix time (version 7)
#'
#' Generates version 7 UUIDs: a 48-bit count of milliseconds since
#' 1970-01-01 00:00:00 UTC, a 42-bit counter and 32 random bits. The counter is
#' reseeded with random bits whenever the millisecond moves on and counts up
#' within a millisecond, so the UUIDs made in one R session are strictly
#' increasing, as bytes and as text, even when many fall in the same
#' millisecond or the system clock is set back. Their text sorts by creation
#' time, which suits them as database keys.
#'
#' [uuid_timestamp()] recovers the millisecond.
#'
#' @inheritParams uuid_v4
#' @inherit uuid_v4 return
#' @family generators
#' @export
#' @examples
#' ids <- uuid_v7(5)
#' ids
#' identical(ids, sort(ids))
#' uuid_timestamp(ids[1])
uuid_v7 <- function(n = 1L, as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_v7, n, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") {
    fields <- .Call(wrap__morvi_v7_uuid, n)
    return(new_uuid_vector(fields))
  }
  .Call(wrap__morvi_v7, n, as == "raw")
}

#' Time-ordered UUIDs from Gregorian time (version 6)
#'
#' Generates version 6 UUIDs: a 60-bit count of 100-nanosecond intervals since
#' 1582-10-15 00:00:00 UTC, most significant bits first, a 14-bit clock
#' sequence and a 48-bit node identifier. The node is random, fresh for every
#' UUID, with its multicast bit set as RFC 9562 prescribes for random nodes; no
#' network address is read. The clock sequence starts at a random value in
#' each R session and rises by one with every version 1 or 6 UUID, so UUIDs
#' made within one clock tick still differ.
#'
#' Version 6 holds the same fields as version 1 with the time stored in an
#' order that makes the text sort by time. For new systems RFC 9562 recommends
#' version 7 ([uuid_v7()]). [uuid_timestamp()] recovers the time.
#'
#' @inheritParams uuid_v4
#' @inherit uuid_v4 return
#' @family generators
#' @export
#' @examples
#' uuid_v6(3)
#' uuid_timestamp(uuid_v6())
uuid_v6 <- function(n = 1L, as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_v6, n, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") {
    fields <- .Call(wrap__morvi_v6_uuid, n)
    return(new_uuid_vector(fields))
  }
  .Call(wrap__morvi_v6, n, as == "raw")
}

#' Time-based UUIDs (version 1)
#'
#' Generates version 1 UUIDs: a 60-bit count of 100-nanosecond intervals since
#' 1582-10-15 00:00:00 UTC, least significant bits first, a 14-bit clock
#' sequence and a 48-bit node identifier. As in [uuid_v6()], the node is
#' random and fresh for every UUID (multicast bit set; no network address is
#' read), and the clock sequence, shared with version 6, rises by one with
#' every UUID.
#'
#' Version 1 is the legacy time-based layout; its text does not sort by time.
#' Prefer [uuid_v7()] or [uuid_v6()] unless a system asks for version 1.
#' [uuid_timestamp()] recovers the time.
#'
#' @inheritParams uuid_v4
#' @inherit uuid_v4 return
#' @family generators
#' @export
#' @examples
#' uuid_v1(3)
#' uuid_timestamp(uuid_v1())
uuid_v1 <- function(n = 1L, as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_v1, n, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") {
    fields <- .Call(wrap__morvi_v1_uuid, n)
    return(new_uuid_vector(fields))
  }
  .Call(wrap__morvi_v1, n, as == "raw")
}

#' Name-based UUIDs (version 5)
#'
#' Derives version 5 UUIDs from pairs of a namespace UUID and a name: the
#' first 16 bytes of the SHA-1 digest of the namespace's 16 bytes followed by
#' the name's bytes, with the version and variant bits set. The same pair gives
#' the same UUID on any machine, at any time.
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
#' @param namespace A character vector of namespace UUIDs, in any form that
#'   [uuid_validate()] accepts.
#' @param name A character vector of names. Each name is hashed as the bytes R
#'   stores for it, without re-encoding, so the same visible name in two
#'   encodings gives two UUIDs; use [enc2utf8()] on names that may hold
#'   non-ASCII characters to get the UUIDs other systems compute from UTF-8.
#'   An empty string is a valid name.
#' @inheritParams uuid_v4
#' @details `namespace` and `name` must have the same length, or one of them
#'   length 1, in which case it is recycled to the length of the other.
#'   Neither may hold `NA`, and every namespace must be UUID text.
#' @return With `as_raw = FALSE`, a character vector of canonical texts, one
#'   per pair; with `as_raw = TRUE`, a list of raw vectors of 16 bytes.
#' @family generators
#' @export
#' @examples
#' dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
#' uuid_v5(dns, "www.example.com")
#' uuid_v5(dns, c("a.example", "b.example", "c.example"))
#' identical(uuid_v5(dns, "x"), uuid_v5(toupper(dns), "x"))
uuid_v5 <- function(namespace, name, as_raw = FALSE) {
  namespace <- check_text(namespace, "namespace")
  name <- check_text(name, "name")
  check_flag(as_raw, "as_raw")
  n_namespace <- length(namespace)
  n_name <- length(name)
  if (n_namespace != n_name && n_namespace != 1L && n_name != 1L) {
    abort_arg(paste0("`namespace` and `name` must have the same length, or one of them ",
                     "length 1, not lengths ", n_namespace, " and ", n_name, "."),
              sys.call())
  }
  check_no_na(namespace, "namespace")
  check_no_na(name, "name")
  check_uuid_text(namespace, "namespace")
  if (n_namespace == 1L) namespace <- rep_len(namespace, n_name)
  if (n_name == 1L) name <- rep_len(name, n_namespace)
  uuid_core_v5(namespace, name, as_raw)
}

#' The nil and max UUIDs
#'
#' `uuid_nil()` returns the nil UUID, all 128 bits zero, and `uuid_max()` the
#' max UUID, all 128 bits one. Both are valid UUID text for [uuid_validate()]
#' and often stand for "no UUID" or "any UUID" where `NA` cannot be stored.
#'
#' @inheritParams uuid_v4
#' @return With `as_raw = FALSE`, one canonical text:
#'   `"00000000-0000-0000-0000-000000000000"` or
#'   `"ffffffff-ffff-ffff-ffff-ffffffffffff"`. With `as_raw = TRUE`, one raw
#'   vector of 16 bytes, not wrapped in a list. With `as = "uuid"`, a
#'   `morvi_uuid` vector of length 1.
#' @family generators
#' @export
#' @examples
#' uuid_nil()
#' uuid_max()
#' uuid_nil(as_raw = TRUE)
uuid_nil <- function(as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_nil, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") return(uuid_fixed(0))
  .Call(wrap__morvi_nil, as == "raw")
}

#' @rdname uuid_nil
#' @export
uuid_max <- function(as_raw = FALSE, as = NULL) {
  if (is.null(as)) return(.Call(wrap__morvi_max, as_raw))
  if (generated_form(as_raw, as, sys.call()) == "uuid") return(uuid_fixed(1))
  .Call(wrap__morvi_max, as == "raw")
}
