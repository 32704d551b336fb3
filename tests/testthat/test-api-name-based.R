# uuid_v3() and uuid_v5(): known values, recycling, the UTF-8 and NA rules,
# and one set of error texts for both.

dns <- "6ba7b810-9dad-11d1-80b4-00c04fd430c8"
url <- "6ba7b811-9dad-11d1-80b4-00c04fd430c8"
generators <- list(uuid_v3 = uuid_v3, uuid_v5 = uuid_v5)

# Computed once with Python's uuid module (uuid.uuid3, uuid.uuid5), which
# hashes the UTF-8 of its str names.
known <- data.frame(
  namespace = c(dns, dns, dns, url, dns),
  name = c("www.example.com", "", "caf\u00e9", "https://example.org/Z\u00fcrich",
           "\u65e5\u672c.example"),
  v3 = c("5df41881-3aed-3515-88a7-2f4a814cf09e",  # RFC 9562, appendix A.2
         "c87ee674-4ddc-3efe-a74e-dfe25da5d7b3", "f658bdc1-094e-346d-8373-1cd586a2bccd",
         "354f37c1-9b01-3091-be25-3e360da8518e", "aab7141e-503b-3ba6-8f7d-07032c0cc37d"),
  v5 = c("2ed6657d-e927-568b-95e1-2665a8aea6a2", "4ebd0208-8328-5d69-8c44-ec50939c0967",
         "5e2e2331-a683-5e18-b56d-666e31574b41", "d28c6dee-4c33-57c1-abd5-d7246a1abb90",
         "774e1ba1-b18f-556c-94b6-eb02c2f6a6b7"),
  stringsAsFactors = FALSE)

test_that("known values of another implementation, as text and as bytes", {
  expect_identical(uuid_v3(known$namespace, known$name), known$v3)
  expect_identical(uuid_v5(known$namespace, known$name), known$v5)
  expect_identical(uuid_v3(known$namespace, known$name, as_raw = TRUE),
                   uuid_parse(known$v3, as = "raw"))
  # Any accepted namespace form, recycled either way; a factor is its labels.
  forms <- c(dns, toupper(dns), paste0("{", dns, "}"), paste0("urn:uuid:", dns))
  expect_identical(uuid_v3(forms, "www.example.com"), rep(known$v3[1], 4))
  expect_identical(uuid_v5(dns, factor(c("", "www.example.com"))), known$v5[2:1])
  expect_identical(uuid_v3(dns, character(0)), character(0))
  expect_identical(uuid_v5(character(0), "a", as_raw = TRUE), list())
})

test_that("long vectors pair every namespace with its name across read chunks", {
  n <- 3001
  ns <- rep_len(c(dns, url), n)
  for (f in names(generators)) {
    g <- generators[[f]]
    by_ns <- if (f == "uuid_v3") c("5df41881-3aed-3515-88a7-2f4a814cf09e", "a777199a-c522-31c4-8f4b-335feec7215b")
             else c("2ed6657d-e927-568b-95e1-2665a8aea6a2", "b63cdfa4-3df9-568e-97ae-006c5b8fd652")
    expect_identical(g(ns, "www.example.com"), rep_len(by_ns, n), label = f)
    expect_identical(g(ns, rep("www.example.com", n)), rep_len(by_ns, n), label = f)
    v <- if (f == "uuid_v3") known$v3 else known$v5
    expect_identical(g(dns, rep_len(c("www.example.com", ""), n)), rep_len(v[1:2], n), label = f)
  }
})

test_that("distinct pairs past one read chunk each get their own UUID", {
  # 1500 distinct names and namespaces: a chunk offset lost past element 512
  # pairs a name with another's namespace or hashes another's name. Each is
  # checked against a call of its own; a named (ALTREP-wrapped) copy too.
  set.seed(5)
  n <- 1500
  names <- paste0("name-", sample(1e6, n))
  spaces <- uuid_v4(n)
  for (g in generators) {
    one_by_one <- vapply(seq_len(n), function(i) g(spaces[i], names[i]), "")
    expect_identical(g(spaces, names), one_by_one)
    expect_identical(g(spaces, setNames(names, spaces)), one_by_one)
    expect_identical(g(as_uuid(spaces), lapply(names, charToRaw), as = "uuid"), as_uuid(one_by_one))
    expect_identical(g(spaces[1], names), vapply(names, function(x) g(spaces[1], x), "", USE.NAMES = FALSE))
  }
})

test_that("the namespace takes every UUID form; a broken vector is refused by this call", {
  forms <- list(uuid_parse(c(dns, NA), as = "raw"), as_uuid(c(dns, NA)),
                matrix(uuid_parse(c(dns, dns), as = "raw")[[1]], 16, 2), factor(c(dns, NA)))
  for (f in names(generators)) {
    v <- if (f == "uuid_v3") known$v3[1] else known$v5[1]
    for (ns in forms) {
      want <- if (length(ns) == 32L || is.matrix(ns)) c(v, v) else c(v, NA)
      expect_identical(generators[[f]](ns, "www.example.com"), want, label = paste(f, class(ns)[1]))
    }
    expect_identical(generators[[f]](uuid_parse(dns, as = "raw")[[1]], "www.example.com"), v)
  }
  broken <- structure(list(hi = "x", mid = 0, lo = 0), class = c("morvi_uuid", "vctrs_rcrd", "vctrs_vctr"))
  err <- tryCatch(uuid_v5(broken, "a"), error = identity)
  expect_s3_class(err, "morvi_error")
  expect_match(conditionMessage(err), "^`namespace` must be a valid <morvi_uuid> vector")
  expect_identical(conditionCall(err), quote(uuid_v5(broken, "a")))
})

test_that("names as bytes are hashed as given", {
  text <- c("www.example.com", "", "caf\u00e9")
  bytes <- lapply(text, charToRaw)
  for (f in names(generators)) {
    g <- generators[[f]]
    v <- if (f == "uuid_v3") known$v3 else known$v5
    expect_identical(g(dns, bytes), v[c(1, 2, 3)], label = f)
    expect_identical(g(dns, list(bytes[[1]], NULL)), c(v[1], NA), label = f)
    expect_identical(g(dns, charToRaw("www.example.com")), v[1], label = f)
    # Bytes that are no text in any encoding, as the "bytes" encoding gives them.
    odd <- "caf\xe9"
    Encoding(odd) <- "bytes"
    expect_identical(g(dns, list(as.raw(c(0x63, 0x61, 0x66, 0xe9)))), g(dns, odd), label = f)
    if (requireNamespace("blob", quietly = TRUE)) {
      expect_identical(g(dns, blob::as_blob(bytes)), v[1:3], label = f)
    }
  }
  err <- tryCatch(uuid_v3(dns, list(raw(2), 1)), error = identity)
  expect_s3_class(err, "morvi_error")
  expect_match(conditionMessage(err), "^`name` must be a list of raw vectors and NULLs, but element 2 is 1\\.$")
})

test_that("names that are not valid UTF-8 are refused, naming them and the way out", {
  bad <- "caf\xe9"  # latin1 bytes with no encoding declared
  utf8_marked <- bad
  Encoding(utf8_marked) <- "UTF-8"
  for (f in names(generators)) {
    call <- do.call(substitute, list(quote(f(dns, c("ok", bad, "fine", utf8_marked))), list(f = as.name(f))))
    err <- tryCatch(eval(call), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), paste0(
      "^`name` must be valid UTF-8 text, but elements 2 and 4 are not; the first is \"caf\\\\(xe9|351)\"\\. ",
      "Declare the encoding the names are in \\(`Encoding\\(name\\) <- \"latin1\"`"), label = f)
    expect_identical(conditionCall(err), call)
    expect_error(generators[[f]](dns, factor(bad)), "element 1 is not", class = "morvi_error")
    # The edges of UTF-8, marked as UTF-8: accepted exactly where R's own
    # check accepts them (overlong forms, surrogates, past U+10FFFF and cut
    # sequences are not UTF-8).
    edges <- list(c(0xc3, 0xa9), c(0xc0, 0x80), c(0xc2), c(0xe0, 0x9f, 0x80), c(0xe0, 0xa0, 0x80),
                  c(0xed, 0xa0, 0x80), c(0xed, 0x9f, 0xbf), c(0xef, 0xbf, 0xbf), c(0xf0, 0x8f, 0xbf, 0xbf),
                  c(0xf0, 0x9f, 0x98, 0x80), c(0xf4, 0x8f, 0xbf, 0xbf), c(0xf4, 0x90, 0x80, 0x80),
                  c(0xf5, 0x80, 0x80, 0x80), c(0xe2, 0x82), c(0x61, 0x80), c(0xe2, 0x28, 0xa1))
    for (e in edges) {
      text <- rawToChar(as.raw(e))
      Encoding(text) <- "UTF-8"
      got <- tryCatch(generators[[f]](dns, text), morvi_error = function(err) NA)
      expect_identical(is.na(got), !validUTF8(text), label = paste(f, paste(e, collapse = " ")))
      if (!is.na(got)) expect_identical(got, generators[[f]](dns, list(as.raw(e))))
    }
    # Declared, it is the text it stands for.
    declared <- bad
    Encoding(declared) <- "latin1"
    expect_identical(generators[[f]](dns, declared), generators[[f]](dns, "caf\u00e9"))
  }
})

test_that("names are hashed as UTF-8 whatever their marked encoding; bytes as stored", {
  utf8 <- "caf\u00e9"
  latin1 <- iconv(utf8, "UTF-8", "latin1")
  expect_identical(Encoding(latin1), "latin1")
  bytes <- latin1
  Encoding(bytes) <- "bytes"
  for (f in names(generators)) {
    v <- if (f == "uuid_v3") known$v3[3] else known$v5[3]
    got <- generators[[f]](dns, c(utf8, latin1, bytes))
    expect_identical(got[1:2], c(v, v), label = f)
    # "bytes" is hashed as its bytes, caf\xe9 (Python: uuid3/5 over those bytes).
    expect_identical(got[3], if (f == "uuid_v3") "86a70564-d794-309d-b95c-03b1827ce83e"
                             else "35458c3d-2495-59d1-a8be-24be6f13ee69", label = f)
  }
})

test_that("NA in the namespace or the name gives NA, or NULL in the raw form, in place", {
  for (f in names(generators)) {
    g <- generators[[f]]
    v <- if (f == "uuid_v3") known$v3 else known$v5
    expect_identical(g(c(dns, NA, dns), c("www.example.com", "", NA)), c(v[1], NA, NA), label = f)
    expect_identical(g(NA, c("a", "b")), c(NA_character_, NA_character_), label = f)
    expect_identical(g(dns, NA), NA_character_, label = f)
    expect_identical(g(dns, c(NA, "www.example.com"), as_raw = TRUE),
                     list(NULL, uuid_parse(v[1], as = "raw")[[1]]), label = f)
  }
})

test_that("both refuse the same faults with the same texts, naming the user's call", {
  cases <- list(
    list(quote(f(c(dns, dns), c("a", "b", "c"))),
         "^`namespace` and `name` must have the same length, or one of them length 1, not lengths 2 and 3\\.$"),
    # The length check comes before the elements are looked at.
    list(quote(f(c("zzz", NA), c("a", "b", NA))), "lengths 2 and 3\\.$"),
    list(quote(f(c(dns, "not-a-uuid", NA), "a")),
         "^`namespace` must contain only UUID text, but element 2 is not: \"not-a-uuid\"\\.$"),
    list(quote(f(1, "a")), "^`namespace` must be a character vector or UUID bytes .*, not 1\\.$"),
    # TRUE is no name: it would be hashed as the text "TRUE".
    list(quote(f(dns, TRUE)), "^`name` must be a character vector or a list of raw vectors, not TRUE\\.$"),
    list(quote(f(dns, data.frame(a = 1))), "^`name` must be a character vector or a list of raw vectors, not a data frame"),
    list(quote(f(dns, "a", as_raw = NA)), "^`as_raw` must be TRUE or FALSE, not NA\\.$"),
    list(quote(f(dns, "a", as = "blob")), "^`as` must be one of \"string\", \"raw\", \"uuid\", not \"blob\"\\.$"),
    list(quote(f(dns, "a", TRUE, as = "string")), "^`as_raw` must be FALSE when `as` is \"string\", not TRUE\\.$"))
  for (name in names(generators)) {
    for (case in cases) {
      call <- do.call(substitute, list(case[[1]], list(f = as.name(name))))
      err <- tryCatch(eval(call), error = identity)
      expect_s3_class(err, "morvi_error")
      expect_match(conditionMessage(err), case[[2]], label = deparse(call))
      expect_identical(conditionCall(err), call)
    }
  }
})
