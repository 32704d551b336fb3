# The spellings other systems use: short texts in and out, TypeIDs, the GUID
# byte order, the 64-bit halves and strict validation.

spellings <- c("base32hex", "crockford", "ulid", "base58", "base64url")
known <- "01890a5d-ac96-774b-bcce-b302099a8057"

# The ends, every single bit set, every edge byte at every place, and random
# UUIDs: as text, bytes and the vector.
edge_set <- local({
  one_bits <- lapply(0:127, function(b) {
    bytes <- raw(16)
    bytes[b %/% 8 + 1] <- as.raw(bitwShiftL(1L, 7L - b %% 8L))
    bytes
  })
  edge_bytes <- unlist(lapply(1:16, function(i) lapply(as.raw(c(0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff)), function(v) {
    bytes <- as.raw(sample.int(256L, 16L, TRUE) - 1L)
    bytes[i] <- v
    bytes
  })), recursive = FALSE)
  bytes <- c(uuid_parse(c(uuid_nil(), uuid_max(), known), as = "raw"), one_bits, edge_bytes,
             uuid_v4(3000, as_raw = TRUE), uuid_v7(3000, as_raw = TRUE))
  list(bytes = bytes, text = uuid_format(bytes))
})

test_that("every spelling reads back from text, bytes and the vector, keeping names and NA", {
  bytes <- edge_set$bytes
  text <- edge_set$text
  uuids <- as_uuid(bytes)
  lengths <- c(base32hex = 26L, crockford = 26L, ulid = 26L, base58 = 22L, base64url = 22L)
  for (style in spellings) {
    spelled <- uuid_format(bytes, style = style)
    expect_identical(nchar(spelled), rep(lengths[[style]], length(bytes)))
    expect_identical(uuid_format(text, style = style), spelled)
    expect_identical(uuid_format(uuids, style = style), spelled)
    expect_identical(uuid_format(matrix(unlist(bytes), nrow = 16L), style = style), spelled)
    expect_identical(uuid_parse(spelled, from = style), text)
    expect_identical(uuid_parse(spelled, as = "raw", from = style), bytes)
    expect_identical(as_uuid(spelled, from = style), uuids)
    expect_true(all(uuid_validate(spelled, from = style)))
    expect_identical(uuid_version(uuid_parse(spelled, from = style)), uuid_version(text))
    # A factor reads as its labels; names and NA stay.
    expect_identical(uuid_parse(factor(spelled[1:5]), from = style), text[1:5])
    named <- c(a = spelled[[3]], b = NA)
    expect_identical(uuid_parse(named, from = style), c(a = known, b = NA))
    expect_identical(uuid_validate(named, from = style), c(a = TRUE, b = NA))
    expect_identical(uuid_format(list(a = bytes[[3]], b = NULL), style = style), named)
    expect_identical(uuid_parse(named, as = "raw", from = style), list(a = bytes[[3]], b = NULL))
  }
  # base32hex and Crockford are read in either case; ULID is Crockford in upper case.
  expect_identical(uuid_parse(uuid_format(bytes, "base32hex", upper = TRUE), from = "base32hex"), text)
  expect_identical(uuid_parse(uuid_format(bytes, "crockford", upper = TRUE), from = "crockford"), text)
  expect_identical(uuid_parse(uuid_format(bytes, "crockford"), from = "ulid"), text)
  expect_identical(uuid_format(bytes, "ulid"), toupper(uuid_format(bytes, "crockford")))
  expect_identical(uuid_format(bytes, "ulid", upper = FALSE), uuid_format(bytes, "ulid", upper = TRUE))
  # A long input read a chunk at a time, with distinct values.
  long <- uuid_v7(70000)
  expect_identical(uuid_parse(uuid_format(long, "base58"), from = "base58"), long)
})

test_that("base58 is read padded and as other tools write it, one 1 per leading zero byte", {
  texts <- c("BzmjTFLHWXwiSK4y3H5iW", "1BzmjTFLHWXwiSK4y3H5iW", "1111111111111111",
             "1111111111111111111111", "1111111111111112", NA)
  want <- c(known, known, uuid_nil(), uuid_nil(), "00000000-0000-0000-0000-000000000001", NA)
  expect_identical(uuid_parse(texts, from = "base58"), want)
  expect_identical(format(as_uuid(texts, from = "base58")), want)
  expect_identical(uuid_validate(texts, from = "base58"), c(rep(TRUE, 5), NA))
  # Short text whose 1s are not the zero bytes, and values of 128 bits or more.
  bad <- c("111111111111111112", "211111111111111111111", "YcVfxkQb6JRzqk5kF2tNLw", "zzzzzzzzzzzzzzzzzzzzzz")
  expect_identical(uuid_validate(bad, from = "base58"), rep(FALSE, 4))
  expect_error(uuid_parse(c(texts[1], bad[3]), from = "base58"),
               "^`x` must contain only base58 text of UUIDs, but element 2 is not: \"YcVfxkQb6JRzqk5kF2tNLw\"\\.$",
               class = "morvi_error")
})

test_that("known texts: ULID, TypeID and RFC 4648", {
  expect_identical(uuid_format(known, "ulid"), "01H455VB4PEX5VSKNK084SN02Q")
  expect_identical(uuid_format(known, "base32hex", upper = TRUE), "064GKNDCIPRKNF6EMC10J6K0AS")
  expect_identical(uuid_format(known, "base64url"), "AYkKXayWd0u8zrMCCZqAVw")
  expect_identical(uuid_format(c(uuid_nil(), uuid_max()), "base58"),
                   c("1111111111111111111111", "YcVfxkQb6JRzqk5kF2tNLv"))
  expect_identical(uuid_typeid(known, "user"), "user_01h455vb4pex5vsknk084sn02q")
  expect_identical(uuid_typeid(c(a = known, b = NA)), c(a = "01h455vb4pex5vsknk084sn02q", b = NA))
  # A version 7 UUID's first 10 ULID characters are its millisecond.
  at <- as.POSIXct("2024-05-01 12:00:00.123", tz = "UTC")
  ms <- round(as.numeric(at) * 1000)
  digits <- strsplit("0123456789ABCDEFGHJKMNPQRSTVWXYZ", "")[[1]]
  expect_identical(substr(uuid_format(uuid_v7(time = at), "ulid"), 1L, 10L),
                   paste(digits[(ms %/% 32^(9:0)) %% 32 + 1], collapse = ""))
})

test_that("TypeIDs read back with any prefix, a required one or none", {
  ids <- c(uuid_typeid(known, "user"), uuid_typeid(known, "my_type"), uuid_typeid(known), NA)
  expect_identical(uuid_parse(ids, from = "typeid"), c(known, known, known, NA))
  expect_identical(uuid_validate(ids, from = "typeid", prefix = "user"), c(TRUE, FALSE, FALSE, NA))
  expect_identical(uuid_validate(ids, from = "typeid", prefix = ""), c(FALSE, FALSE, TRUE, NA))
  expect_identical(as_uuid(ids[1], from = "typeid", prefix = "user"), as_uuid(known))
  expect_error(uuid_parse(ids, from = "typeid", prefix = "user"),
               "^`x` must contain only TypeIDs with the prefix \"user\", but elements 2 and 3 are not; the first is \"my_type_01h455vb4pex5vsknk084sn02q\"\\.$",
               class = "morvi_error")
  expect_error(uuid_parse(ids[1], from = "typeid", prefix = ""), "TypeIDs without a prefix, but element 1",
               class = "morvi_error")
})

test_that("invalid spellings are refused, never read as another UUID", {
  cases <- list(
    base32hex = c("VVVVVVVVVVVVVVVVVVVVVVVVVT", "VVVVVVVVVVVVVVVVVVVVVVVVVW", "0000000000000000000000000",
                  "000000000000000000000000000", "0000000000000000000000000=", "064GKNDCIPRKNF6EMC10J6K0A "),
    crockford = c("80000000000000000000000000", "zzzzzzzzzzzzzzzzzzzzzzzzzz", "0000000000000000000000000I",
                  "0000000000000000000000000L", "0000000000000000000000000O", "0000000000000000000000000U",
                  "01h455vb4pex5vsknk084sn02", "01h455vb4pex5vsknk084sn02q0"),
    ulid = c("8ZZZZZZZZZZZZZZZZZZZZZZZZZ", "01H455VB4PEX5VSKNK084SN02", "01H455VB4PEX5VSKNK084SN02\u00e9"),
    base58 = c("YcVfxkQb6JRzqk5kF2tNLw", "zzzzzzzzzzzzzzzzzzzzzz", "0111111111111111111111",
               "O111111111111111111111", "I111111111111111111111", "l111111111111111111111",
               "111111111111111111111", "11111111111111112", "2111111111111111", "1BzmjTFLHWXwiSK4y3H5iW0"),
    base64url = c("_____________________x", "AAAAAAAAAAAAAAAAAAAAAB", "AAAAAAAAAAAAAAAAAAAA+A",
                  "AAAAAAAAAAAAAAAAAAAA/A", "AAAAAAAAAAAAAAAAAAAAAA==", "AAAAAAAAAAAAAAAAAAAAA"),
    typeid = c("01H455VB4PEX5VSKNK084SN02Q", "User_01h455vb4pex5vsknk084sn02q", "_01h455vb4pex5vsknk084sn02q",
               "_user_01h455vb4pex5vsknk084sn02q", "user__01h455vb4pex5vsknk084sn02q",
               "us3r_01h455vb4pex5vsknk084sn02q", "user-01h455vb4pex5vsknk084sn02q",
               "user_81h455vb4pex5vsknk084sn02q", "user_01h455vb4pex5vsknk084sn0iq",
               paste0(strrep("x", 64), "_01h455vb4pex5vsknk084sn02q"), "", known)
  )
  for (from in names(cases)) {
    bad <- cases[[from]]
    expect_identical(uuid_validate(bad, from = from), rep(FALSE, length(bad)), label = from)
    expect_error(uuid_parse(c(NA, bad), from = from), paste0("but elements 2, 3", if (length(bad) > 3) ", 4, " else " and 4 "), class = "morvi_error")
    good <- if (from == "typeid") uuid_typeid(known) else uuid_format(known, from)
    expect_error(as_uuid(c(good, bad[[1]]), from = from), "but element 2 is not", class = "morvi_error")
  }
  # The longest prefix is accepted.
  expect_true(uuid_validate(uuid_typeid(known, strrep("x", 63)), from = "typeid"))
  # Hexadecimal text is not read under another spelling, nor the reverse.
  expect_false(uuid_validate(uuid_format(known, "ulid")))
  expect_error(uuid_parse("zz", from = "base58"),
               "^`x` must contain only base58 text of UUIDs, but element 1 is not: \"zz\"\\.$",
               class = "morvi_error")
})

test_that("a long spelled input keeps each refused and missing element in its place, chunk after chunk", {
  values <- uuid_v4(1500)
  # Either side of the chunk boundaries (512 elements), a stray byte at a
  # different place each time, and one text a digit too long.
  bad_at <- c(1L, 511L, 512L, 513L, 1024L, 1025L, 1500L)
  na_at <- c(2L, 700L, 1499L)
  want <- rep(TRUE, 1500L)
  want[bad_at] <- FALSE
  want[na_at] <- NA
  texts <- c(lapply(setNames(spellings, spellings), function(s) uuid_format(values, style = s)),
             list(typeid = uuid_typeid(values, "user")))
  for (from in names(texts)) {
    x <- texts[[from]]
    for (k in seq_along(bad_at)[-1]) substr(x[bad_at[k]], 3L * k, 3L * k) <- "!"
    x[bad_at[1]] <- paste0(x[bad_at[1]], "a")
    x[na_at] <- NA
    prefixes <- if (from == "typeid") list("user", NULL) else list(NULL)
    for (prefix in prefixes) {
      expect_identical(uuid_validate(x, from = from, prefix = prefix), want, label = from)
      expect_identical(uuid_parse(x[-bad_at], from = from, prefix = prefix),
                       replace(values, na_at, NA)[-bad_at], label = from)
    }
  }
})

test_that("base32hex, Crockford and ULID text sorts as the bytes", {
  uuids <- as_uuid(edge_set$bytes)
  in_order <- uuid_format(sort(uuids))
  for (style in c("base32hex", "crockford", "ulid")) {
    for (upper in c(FALSE, TRUE)) {
      spelled <- uuid_format(uuids, style = style, upper = upper)
      expect_identical(uuid_parse(sort(spelled, method = "radix"), from = style), in_order)
    }
  }
})

test_that("the GUID byte order applies wherever bytes go in or come out", {
  rfc <- "00112233-4455-6677-8899-aabbccddeeff"
  # .NET's new Guid(rfc).ToByteArray(), Python's uuid.UUID(rfc).bytes_le.
  guid <- as.raw(c(0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                   0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff))
  expect_identical(uuid_parse(rfc, as = "raw", byte_order = "guid"), list(guid))
  for (x in list(guid, list(guid), matrix(guid, nrow = 16L))) {
    expect_identical(uuid_format(x, byte_order = "guid"), rfc)
    expect_identical(uuid_format(x, "ulid", byte_order = "guid"), uuid_format(rfc, "ulid"))
    expect_identical(as_uuid(x, byte_order = "guid"), as_uuid(rfc))
    expect_identical(uuid_parse(x, byte_order = "guid"), rfc)
  }
  v4 <- uuid_v4(50)
  swapped <- uuid_parse(v4, as = "raw", byte_order = "guid")
  expect_identical(uuid_version(swapped, byte_order = "guid"), rep(4L, 50))
  expect_identical(uuid_validate(swapped, strict = TRUE, byte_order = "guid"), rep(TRUE, 50))
  expect_identical(uuid_parse(swapped, "fields", byte_order = "guid"), uuid_parse(v4, "fields"))
  # Text and the vector are not bytes: the order does not touch them.
  expect_identical(uuid_format(v4, byte_order = "guid"), v4)
  expect_identical(uuid_parse(as_uuid(v4), byte_order = "guid"), v4)
  # Version 8 from GUID bytes: the version lands in the eighth byte.
  v8 <- uuid_v8(list(guid), as_raw = TRUE, byte_order = "guid")[[1]]
  expect_identical(v8[8], as.raw(0x86))
  expect_identical(uuid_v8(list(guid), byte_order = "guid"), uuid_v8(rfc))
  expect_identical(uuid_v8(list(guid), as = "uuid", byte_order = "guid"), uuid_v8(rfc, as = "uuid"))
})

test_that("the 64-bit halves are Java's signed numbers and go back", {
  skip_if_not_installed("bit64")
  halves <- uuid_parse(c(a = "fedcba98-7654-3210-0123-456789abcdef", b = NA, c = uuid_max()), as = "int64")
  expect_s3_class(halves$msb, "integer64")
  expect_identical(as.character(halves$msb), c("-81985529216486896", NA, "-1"))
  expect_identical(as.character(halves$lsb), c("81985529216486895", NA, "-1"))
  expect_identical(row.names(halves), c("1", "2", "3"))
  text <- edge_set$text[-c(4, 68)]  # the top bit of either half alone is -2^63
  back <- uuid_parse(text, as = "int64")
  expect_identical(uuid_from_int64(back$msb, back$lsb), text)
  expect_identical(uuid_from_int64(back$msb, back$lsb, as = "raw"), uuid_parse(text, as = "raw"))
  expect_identical(uuid_from_int64(back$msb, back$lsb, as = "uuid"), as_uuid(text))
  expect_identical(uuid_from_int64(bit64::as.integer64(0), bit64::as.integer64(c(1, NA))),
                   c("00000000-0000-0000-0000-000000000001", NA))
  expect_error(uuid_parse(c(uuid_nil(), "80000000-0000-0000-0000-000000000000"), as = "int64"),
               "^`x` must not hold a UUID with a half of -2\\^63, .* but element 2 is", class = "morvi_error")
  expect_error(uuid_from_int64(1, bit64::as.integer64(1)),
               "^`msb` must be a bit64::integer64 vector, not 1\\.$", class = "morvi_error")
  expect_error(uuid_from_int64(bit64::as.integer64(1:2), bit64::as.integer64(1:3)),
               "not lengths 2 and 3\\.$", class = "morvi_error")
})

test_that("strict validation wants the RFC variant and versions 1 to 8, or nil or max", {
  cases <- c("00000000-0000-0000-0000-000000000000" = TRUE, "ffffffff-ffff-ffff-ffff-ffffffffffff" = TRUE,
             "01890a5d-ac96-174b-bcce-b302099a8057" = TRUE, "01890a5d-ac96-874b-bcce-b302099a8057" = TRUE,
             "01890a5d-ac96-074b-bcce-b302099a8057" = FALSE, "01890a5d-ac96-974b-bcce-b302099a8057" = FALSE,
             "01890a5d-ac96-774b-7cce-b302099a8057" = FALSE, "01890a5d-ac96-774b-ccce-b302099a8057" = FALSE,
             "01890a5d-ac96-774b-ecce-b302099a8057" = FALSE, "not a uuid" = FALSE)
  expect_identical(uuid_validate(names(cases), strict = TRUE), unname(cases))
  expect_identical(uuid_validate(c(names(cases), NA)), c(rep(TRUE, 9), FALSE, NA))
  # A missing element is NA under either rule, as text, bytes or the class.
  expect_identical(uuid_validate(c(names(cases), NA), strict = TRUE), c(unname(cases), NA))
  expect_identical(uuid_validate(list(NULL, uuid_parse(names(cases)[1], as = "raw")[[1]]), strict = TRUE),
                   c(NA, TRUE))
  expect_identical(uuid_validate(as_uuid(c(NA, names(cases)[1])), strict = TRUE), c(NA, TRUE))
  expect_identical(uuid_validate(as_uuid(names(cases)[1:9]), strict = TRUE), unname(cases[1:9]))
  expect_identical(uuid_validate(uuid_format(names(cases)[1:9], "ulid"), from = "ulid", strict = TRUE),
                   unname(cases[1:9]))
})

test_that("arguments of the spellings are checked", {
  cases <- list(
    list(quote(uuid_format(known, style = "base36")),
         "^`style` must be one of \"hyphenated\", \"simple\", \"braced\", \"urn\", \"base32hex\", \"crockford\", \"ulid\", \"base58\", \"base64url\", not \"base36\"\\.$"),
    list(quote(uuid_format(known, style = "base64url", upper = TRUE)),
         "^`upper` must be FALSE with `style = \"base64url\"`, whose letters are case-sensitive\\.$"),
    list(quote(uuid_format(known, byte_order = "le")),
         "^`byte_order` must be one of \"rfc\", \"guid\", not \"le\"\\.$"),
    list(quote(uuid_parse(known, from = "hex")), "^`from` must be one of \"text\", \"base32hex\", .*\"typeid\", not \"hex\"\\.$"),
    list(quote(uuid_validate(known, prefix = "user")),
         "^`prefix` applies only with `from = \"typeid\"`, not with `from = \"text\"`; it is \"user\"\\.$"),
    list(quote(uuid_validate(known, strict = NA)), "^`strict` must be TRUE or FALSE, not NA\\.$"),
    list(quote(uuid_typeid(known, "User")), "^`prefix` must be a TypeID prefix: .*; not \"User\"\\.$"),
    list(quote(uuid_typeid(known, "user_")), "not \"user_\"\\.$"),
    list(quote(uuid_typeid(known, strrep("a", 64))), "^`prefix` must be a TypeID prefix"),
    list(quote(uuid_typeid(known, NULL)), "not NULL\\.$"),
    list(quote(uuid_parse(known, from = "typeid", prefix = "9")), "^`prefix` must be a TypeID prefix"),
    list(quote(uuid_typeid("nope")), "^`x` must contain only UUID text, but element 1 is not: \"nope\"\\.$")
  )
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), case[[2]])
    expect_identical(err$call[[1]], case[[1]][[1]])
  }
})
