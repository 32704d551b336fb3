# uuid_v8() and the conversions between versions 1 and 6.

known_v1 <- "04c29687-833b-11ee-9234-0123456789ab"
known_v6 <- "1ee833b0-4c29-6687-9234-0123456789ab"

test_that("uuid_v8 sets the six version and variant bits and keeps the other 122", {
  ones <- as.raw(rep(255, 16))
  zeros <- raw(16)
  expect_identical(uuid_v8(ones), "ffffffff-ffff-8fff-bfff-ffffffffffff")
  expect_identical(uuid_v8(list(zeros, NULL, ones), as_raw = TRUE),
                   list(uuid_parse("00000000-0000-8000-8000-000000000000", as = "raw")[[1]], NULL,
                        uuid_parse("ffffffff-ffff-8fff-bfff-ffffffffffff", as = "raw")[[1]]))
  # Every form of input gives the same; names are kept; NA stays.
  set.seed(3)
  bytes <- replicate(50, as.raw(sample(0:255, 16, TRUE)), simplify = FALSE)
  out <- uuid_v8(bytes)
  expect_identical(uuid_v8(matrix(unlist(bytes), nrow = 16)), out)
  expect_identical(uuid_v8(uuid_parse(uuid_format(bytes, style = "braced"))), out)
  expect_identical(uuid_v8(c(a = out[1], b = NA)), c(a = out[1], b = NA))
  expect_true(all(uuid_version(out) == 8L))
  expect_identical(uuid_parse(out, as = "fields")$variant, rep("rfc4122", 50))
  # The bits outside version and variant are the input's.
  back <- uuid_parse(out, as = "raw")
  mask <- as.raw(c(rep(255, 6), 0x0f, 255, 0x3f, rep(255, 7)))
  expect_identical(lapply(back, `&`, mask), lapply(bytes, `&`, mask))
  expect_identical(uuid_v8(list()), character(0))
})

test_that("uuid_v8 refuses what is not 16 bytes or UUID text, naming the element", {
  expect_error(uuid_v8(list(raw(16), raw(8))),
               "^`x` must hold 16 bytes per UUID, but element 2 has 8 bytes\\.$", class = "morvi_error")
  expect_error(uuid_v8(c(known_v1, "zz")), "^`x` must contain only UUID text, but element 2 is not: \"zz\"\\.$")
  expect_error(uuid_v8(1:16), "^`x` must be a character vector or UUID bytes")
  expect_error(uuid_v8(raw(16), as_raw = "yes"), "^`as_raw` must be TRUE or FALSE")
})

test_that("v1 and v6: the known pair, from text or bytes, with names and NA", {
  expect_identical(uuid_v1_to_v6(known_v1), known_v6)
  expect_identical(uuid_v6_to_v1(toupper(paste0("{", known_v6, "}"))), known_v1)
  expect_identical(uuid_v1_to_v6(c(x = known_v1, y = NA)), c(x = known_v6, y = NA))
  expect_identical(uuid_v6_to_v1(uuid_parse(c(known_v6, NA), as = "raw")), c(known_v1, NA))
  expect_identical(uuid_v1_to_v6(character(0)), character(0))
})

test_that("v1 and v6 give the form `as` asks for; the class by default for the class", {
  x <- as_uuid(c(known_v1, NA))
  expect_identical(uuid_v1_to_v6(x), as_uuid(c(known_v6, NA)))
  expect_identical(uuid_v6_to_v1(uuid_v1_to_v6(x)), x)
  expect_identical(uuid_v1_to_v6(x, as = "string"), c(known_v6, NA))
  expect_identical(uuid_v1_to_v6(c(known_v1, NA), as = "uuid"), as_uuid(c(known_v6, NA)))
  expect_identical(uuid_v6_to_v1(c(a = known_v6), as = "raw"), c(a = uuid_parse(known_v1, as = "raw")))
  # Past one chunk, with the class: every element in its place.
  many <- uuid_v1(1500, as = "uuid")
  expect_identical(uuid_v1_to_v6(many), as_uuid(uuid_v1_to_v6(as.character(many))))
  err <- tryCatch(uuid_v6_to_v1(x, as = "text"), error = identity)
  expect_s3_class(err, "morvi_error")
  expect_match(conditionMessage(err), "^`as` must be one of \"string\", \"raw\", \"uuid\", not \"text\"\\.$")
  expect_identical(conditionCall(err), quote(uuid_v6_to_v1(x, as = "text")))
})

# What version 6 promises about order: its text sorts as the bytes (tick,
# clock sequence, node) of the version 1 UUID it came from, so the ticks come
# out non-decreasing. UUIDs that share a tick tie on time and are ordered by
# what follows, so ticks are compared exactly, as their 15 hex digits, never
# as seconds (distinct ticks can round to one double).
expect_v6_sorts_by_time <- function(v1) {
  v6 <- uuid_v1_to_v6(v1)
  tick <- paste0(substr(v1, 16, 18), substr(v1, 10, 13), substr(v1, 1, 8))
  by_v6 <- order(v6, method = "radix")
  expect_identical(by_v6, order(paste0(tick, substr(v1, 20, 36)), method = "radix"))
  expect_identical(tick[by_v6], sort(tick, method = "radix"))
}

test_that("v1 -> v6 -> v1 is the identity on 1e5 random version 1 UUIDs", {
  x <- uuid_v1(1e5)
  # Fresh ones differ only in their low bits; random bytes with the version
  # and variant set cover the whole 60-bit time field.
  set.seed(4)
  r <- matrix(as.raw(sample(0:255, 16 * 1e5, TRUE)), nrow = 16)
  r[7, ] <- (r[7, ] & as.raw(0x0f)) | as.raw(0x10)
  r[9, ] <- (r[9, ] & as.raw(0x3f)) | as.raw(0x80)
  x <- c(x, uuid_parse(r))
  v6 <- uuid_v1_to_v6(x)
  expect_true(all(uuid_version(v6) == 6L))
  expect_identical(uuid_v6_to_v1(v6), x)
  expect_identical(uuid_timestamp(v6), uuid_timestamp(x))
  # Clock sequence and node stay in place.
  expect_identical(substr(v6, 20, 36), substr(x, 20, 36))
  expect_v6_sorts_by_time(x)
})

test_that("version 6 text sorts by tick, then clock sequence and node, also when ticks are shared", {
  expect_v6_sorts_by_time(uuid_v1(1000))
  # Times shared by many UUIDs, two of them 100 ns apart (closer than one
  # step of a double at this size), interleaved.
  shared <- uuid_v1(time = rep(c(1700000000.1234567, 1700000000.1234568, 0, -1e-7), 250))
  expect_lt(length(unique(substr(shared, 1, 18))), 10)
  expect_v6_sorts_by_time(shared)
  # A frozen clock: one call's UUIDs share one tick and differ by clock
  # sequence.
  skip_if_no_child_processes()
  child <- run_child(c("Sys.setenv(MORVI_FAKE_REALTIME = '1700000000.1234567')",
                       "writeLines(uuid_v1(1000))"), preload = TRUE)
  expect_identical(child$status, 0L)
  expect_length(child$stdout, 1000)
  expect_length(unique(substr(child$stdout, 1, 18)), 1)
  expect_v6_sorts_by_time(child$stdout)
})

test_that("another version or variant is an error naming every such element", {
  err <- tryCatch(uuid_v1_to_v6(c(known_v1, known_v6, NA, uuid_v4())), error = identity)
  expect_s3_class(err, "morvi_error")
  expect_identical(conditionMessage(err), paste0(
    "`x` must contain only version 1 UUIDs of the RFC 9562 variant, but elements 2 and 4 ",
    "are not; the first is \"", known_v6, "\"."))
  expect_identical(conditionCall(err), quote(uuid_v1_to_v6(c(known_v1, known_v6, NA, uuid_v4()))))
  # Version bits 1 in the Microsoft variant: not a version 1 UUID.
  microsoft <- "04c29687-833b-11ee-d234-0123456789ab"
  expect_error(uuid_v1_to_v6(microsoft), paste0("element 1 is not: \"", microsoft, "\"\\.$"))
  expect_error(uuid_v6_to_v1(list(uuid_parse(known_v1, as = "raw")[[1]])),
               "^`x` must contain only version 6 UUIDs of the RFC 9562 variant, but element 1 is not")
  expect_error(uuid_v6_to_v1("zz"), "^`x` must contain only UUID text, but element 1 is not: \"zz\"\\.$")
})
