# Seeded scopes: the same UUIDs in every process and on every random path,
# the stream of the documented cipher, nesting, ends on error, and the OS
# outside a scope, in forked children and on other paths.

seeded_v4 <- "with_uuid_seed(42, cat(uuid_v4(3), uuid_random_source(), '\\n'))"

test_that("with_uuid_seed(42, uuid_v4(3)) is the same in other processes and on the system-call path", {
  skip_if_no_child_processes()
  here <- paste(c(with_uuid_seed(42, uuid_v4(3)), "seeded", ""), collapse = " ")
  expect_identical(run_child(seeded_v4)$stdout, here)
  expect_identical(run_child(seeded_v4, env = "MORVI_RANDOM=syscall")$stdout, here)
})

# The stream's bytes from an independent ChaCha20 (openssl's, over zeros):
# the key is the seed in two's complement, least significant byte first.
keystream <- function(seed, n) {
  openssl <- Sys.which("openssl")
  skip_if(!nzchar(openssl), "no openssl command to compute ChaCha20 independently")
  le32 <- function(x) as.raw((x %/% 256^(0:3)) %% 256)
  key <- c(le32(seed %% 2^32), le32(floor(seed / 2^32) %% 2^32), raw(24))
  zeros <- tempfile()
  stream <- tempfile()
  on.exit(unlink(c(zeros, stream)))
  writeBin(raw(n), zeros)
  status <- system2(openssl, c("enc", "-chacha20", "-K", paste(key, collapse = ""),
                               "-iv", strrep("0", 32), "-in", zeros, "-out", stream))
  expect_identical(status, 0L)
  readBin(stream, "raw", n)
}

uuid_bytes <- function(x) {
  h <- gsub("-", "", x)
  lapply(h, function(t) as.raw(strtoi(substring(t, seq(1, 31, 2), seq(2, 32, 2)), 16L)))
}

uuid_text <- function(b) {
  h <- paste(b, collapse = "")
  paste(substr(h, 1, 8), substr(h, 9, 12), substr(h, 13, 16), substr(h, 17, 20), substr(h, 21, 32), sep = "-")
}

# Writes `value` over the bits `mask` of byte `k` (from 1).
put_bits <- function(b, k, mask, value) {
  b[k] <- (b[k] & !as.raw(mask)) | as.raw(value)
  b
}

test_that("seeded UUIDs hold the keystream in order, as ?with_uuid_seed states", {
  # RFC 8439's keystream of the all-zero key, without any other ChaCha20.
  expect_identical(with_uuid_seed(0, uuid_v4(1)), "76b8e0ad-a0f1-4d90-805d-6ae55386bd28")
  for (seed in c(42, -2, 2^53)) {
    k <- keystream(seed, 48)
    expected <- vapply(0:2, function(i) {
      uuid_text(put_bits(put_bits(k[i * 16 + 1:16], 7, 0xf0, 0x40), 9, 0xc0, 0x80))
    }, "")
    expect_identical(with_uuid_seed(seed, uuid_v4(3)), expected, label = paste("seed", seed))
  }

  # Every other generator, in one scope: each call goes on where the last stopped.
  made <- with_uuid_seed(-7, list(
    v6 = uuid_v6(time = c(1, 2)),
    v7 = uuid_v7(time = c(1.001, 1, 1.001)),
    fraction_at = uuid_v7(time = c(1, 1.0001, 1), precision = "fraction"),
    fraction = uuid_v7(2, precision = "fraction"),
    v1 = uuid_v1()))
  k <- keystream(-7, 128)
  got <- lapply(made, uuid_bytes)
  take <- function(from, n) k[from + seq_len(n)]  # stream bytes from offset `from`
  be <- function(x, n) as.raw((x %/% 256^((n - 1):0)) %% 256)

  # v1 and v6 at given times: a 16-byte draw per node, then the call's
  # 2-byte clock sequence after the first.
  s <- sum(as.integer(take(16, 2)) * c(256, 1))
  for (i in 1:2) {
    node <- put_bits(take(c(0, 18)[i], 6), 1, 0x01, 0x01)
    seq <- be((s + i - 1) %% 2^14, 2)
    expect_identical(got$v6[[i]][9:16], c(put_bits(seq, 1, 0xc0, 0x80), node), label = paste("v6", i))
  }
  # v7 at given times, in order of (millisecond, position): the first of a
  # millisecond is the draw under the millisecond, version, counter top bit and
  # variant; the next one counts on and has its own draw's tail.
  first_of <- function(ms, draw) {
    put_bits(put_bits(c(be(ms, 6), draw[7:16]), 7, 0xf8, 0x70), 9, 0xc0, 0x80)
  }
  expect_identical(got$v7[[2]], first_of(1000, take(34, 16)))
  expect_identical(got$v7[[1]], first_of(1001, take(50, 16)))
  b <- as.numeric(got$v7[[1]])
  counter <- sum(c(b[7] %% 16, b[8], b[9] %% 64, b[10:12]) * 2^c(38, 30, 24, 16, 8, 0)) + 1
  field <- as.raw((counter %/% 2^c(38, 30, 24, 16, 8, 0)) %% c(16, 256, 64, 256, 256, 256))
  next_one <- c(got$v7[[1]][1:6], field | as.raw(c(0x70, 0, 0x80, 0, 0, 0)), take(66, 16)[13:16])
  expect_identical(got$v7[[3]], next_one)
  # The fraction at given times, in order of (step, position): 8 bytes each,
  # the first of a step keeps 61 bits, the next adds 1 plus the last 29 bits.
  add_be <- function(a, b) {
    a <- as.integer(a); b <- as.integer(b)
    carry <- 0L
    for (j in length(a):1) {
      t <- a[j] + b[j] + carry
      a[j] <- t %% 256L
      carry <- t %/% 256L
    }
    as.raw(a)
  }
  rand_b <- put_bits(take(82, 8), 1, 0xe0, 0x00)
  expect_identical(got$fraction_at[[1]][9:16], put_bits(rand_b, 1, 0xc0, 0x80))
  step <- add_be(put_bits(take(90, 8), 5, 0xe0, 0x00) & as.raw(c(0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff)),
                 be(1, 8))
  expect_identical(got$fraction_at[[3]][9:16], put_bits(add_be(rand_b, step), 1, 0xc0, 0x80))
  expect_identical(got$fraction_at[[2]][9:16], put_bits(put_bits(take(98, 8), 1, 0xe0, 0x00), 1, 0xc0, 0x80))
  # The fraction from the clock: 8 bytes each, bytes 8 to 15 under the variant.
  for (i in 1:2) {
    expect_identical(got$fraction[[i]][9:16], put_bits(take(106 + 8 * (i - 1), 8), 1, 0xc0, 0x80))
  }
  # v1 from the clock: its node is its draw's first 6 bytes.
  expect_identical(got$v1[[1]][11:16], put_bits(take(122, 6), 1, 0x01, 0x01))
})

test_that("seeds differ, scopes nest and end, and outside them the OS draws", {
  a <- with_uuid_seed(42, uuid_v4(3))
  expect_false(any(a %in% with_uuid_seed(43, uuid_v4(3))))
  expect_identical(with_uuid_seed(42L, uuid_v4(3)), a)
  expect_false(identical(with_uuid_seed(-42, uuid_v4(3)), a))
  expect_false(any(uuid_v4(3) %in% a))
  expect_false(identical(uuid_random_source(), "seeded"))
  # An inner scope has its own stream; the outer one resumes where it stopped.
  nested <- with_uuid_seed(42, {
    first <- uuid_v4()
    inner <- with_uuid_seed(43, c(uuid_v4(), uuid_random_source()))
    c(first, inner, uuid_v4(2))
  })
  expect_identical(nested, c(a[1], with_uuid_seed(43, uuid_v4()), "seeded", a[2:3]))
  # An error ends the scope, and the one around it goes on.
  expect_error(with_uuid_seed(1, stop("boom")), "boom")
  expect_false(identical(uuid_random_source(), "seeded"))
  after_error <- with_uuid_seed(42, {
    first <- uuid_v4()
    try(with_uuid_seed(1, {uuid_v4(); stop("boom")}), silent = TRUE)
    c(first, uuid_v4(2))
  })
  expect_identical(after_error, a)
  # local_uuid_seed() serves until its function returns, also by an error.
  f <- function(fail = FALSE) {
    local_uuid_seed(42)
    x <- uuid_v4(3)
    if (fail) stop("boom")
    c(x, uuid_random_source())
  }
  expect_identical(f(), c(a, "seeded"))
  expect_false(identical(uuid_random_source(), "seeded"))
  expect_error(f(TRUE), "boom")
  expect_false(identical(uuid_random_source(), "seeded"))
})

test_that("every generator's random bits come from the stream", {
  make <- function() {
    list(uuid_v1(3, time = 1), uuid_v6(time = c(-1, 1700000000.5)), uuid_v7(time = c(2, 1, 1)),
         uuid_v7(2, time = 1.0005, precision = "fraction"), uuid_v4(2, as = "uuid"),
         uuid_v7(time = 0, as = "raw"))
  }
  once <- with_uuid_seed(9, make())
  expect_identical(with_uuid_seed(9, make()), once)
  expect_false(isTRUE(all.equal(with_uuid_seed(10, make()), once)))
  # From the clock, the session's state goes on: still above all before.
  before <- uuid_v7()
  inside <- with_uuid_seed(9, uuid_v7(3))
  expect_false(is.unsorted(c(before, inside, uuid_v7()), strictly = TRUE))
})

test_that("forked children inside a scope draw from the operating system", {
  skip_if_no_child_processes()
  code <- c(
    "with_uuid_seed(42, {",
    "  parent <- uuid_v4()",
    "  kids <- unlist(parallel::mclapply(1:2, function(i) paste(uuid_random_source(), uuid_v4()), mc.cores = 2))",
    "  cat(parent, kids, uuid_v4(), sep = '\\n')",
    "})")
  child <- run_child(code)
  expect_identical(child$status, 0L)
  out <- child$stdout
  seeded <- with_uuid_seed(42, uuid_v4(2))
  expect_identical(out[c(1, 4)], seeded)
  kids <- strsplit(out[2:3], " ")
  expect_false(any(vapply(kids, `[[`, "", 1) == "seeded"))
  expect_false(any(vapply(kids, `[[`, "", 2) %in% c(seeded, with_uuid_seed(42, uuid_v4(5)))))
  expect_false(identical(kids[[1]][2], kids[[2]][2]))
})

test_that("a forked child's own scope serves its seed, and when it ends the child draws from the OS", {
  skip_if_no_child_processes()
  # Each child opens a scope inside its parent's and closes it again: a child
  # that kept the parent's scopes would go on with the parent's stream after.
  code <- c(
    "with_uuid_seed(42, {",
    "  parent <- uuid_v4()",
    "  kids <- parallel::mclapply(1:2, function(i) {",
    "    inner <- with_uuid_seed(7, c(uuid_v4(2), uuid_random_source()))",
    "    c(inner, uuid_random_source(), uuid_v4(3))",
    "  }, mc.cores = 2)",
    "  cat(parent, unlist(kids), uuid_v4(), sep = '\\n')",
    "})")
  child <- run_child(code)
  expect_identical(child$status, 0L)
  out <- child$stdout
  expect_length(out, 16)
  parent_stream <- with_uuid_seed(42, uuid_v4(10))
  expect_identical(out[c(1, 16)], parent_stream[1:2])
  own_stream <- with_uuid_seed(7, uuid_v4(2))
  after <- character()
  for (kid in list(out[2:8], out[9:15])) {
    expect_identical(kid[1:3], c(own_stream, "seeded"))
    expect_false(identical(kid[4], "seeded"))
    after <- c(after, kid[5:7])
  }
  expect_false(any(after %in% c(parent_stream, with_uuid_seed(7, uuid_v4(10)))))
  expect_identical(anyDuplicated(after), 0L)
})

test_that("local_uuid_seed() adds to the caller's exit handlers and keeps them", {
  ran <- character()
  f <- function() {
    on.exit(ran <<- c(ran, "before"))
    local_uuid_seed(42)
    on.exit(ran <<- c(ran, "after"), add = TRUE)
    uuid_v4(2)
  }
  expect_identical(f(), with_uuid_seed(42, uuid_v4(2)))
  expect_setequal(ran, c("before", "after"))
  expect_false(identical(uuid_random_source(), "seeded"))
  # Opened from a helper for its caller's frame, as test fixtures do.
  fixture <- function(env = parent.frame()) local_uuid_seed(43, envir = env)
  ran <- character()
  g <- function() {
    on.exit(ran <<- c(ran, "g"))
    fixture()
    c(uuid_v4(), uuid_random_source())
  }
  expect_identical(g(), c(with_uuid_seed(43, uuid_v4()), "seeded"))
  expect_identical(ran, "g")
  expect_false(identical(uuid_random_source(), "seeded"))
})

test_that("closing a scope that already ended changes nothing", {
  # The local scope is opened inside with_uuid_seed(1, ...) and ends with it;
  # its own close, when f returns, comes after and must leave the outer
  # scope and its place in the stream alone.
  f <- function() {
    env <- environment()
    with_uuid_seed(1, local_uuid_seed(2, envir = env))
    c(uuid_v4(), uuid_random_source())
  }
  got <- with_uuid_seed(42, {
    first <- uuid_v4()
    inside <- f()
    c(first, inside[1], uuid_v4(2), inside[2], uuid_random_source())
  })
  expect_identical(got, c(with_uuid_seed(42, uuid_v4(4)), "seeded", "seeded"))
  expect_false(identical(uuid_random_source(), "seeded"))
  expect_identical(f()[2], uuid_random_source())
})

test_that("a seed must be one whole number, and local scopes need a running function", {
  for (seed in list(NA, 1.5, "42", 2^53 + 2, c(1, 2), NULL, Inf, factor(1))) {
    err <- tryCatch(with_uuid_seed(seed, uuid_v4()), error = identity)
    expect_s3_class(err, "morvi_error")
    expect_match(conditionMessage(err), "^`seed` must be a single whole number from -2\\^53 to 2\\^53, not ")
    expect_identical(conditionCall(err)[[1]], quote(with_uuid_seed))
  }
  expect_identical(with_uuid_seed(-2^53, 1), 1)
  # Without code, also passed on missing by a caller: the error names `code`
  # and no scope is left open.
  run_seeded <- function(x) with_uuid_seed(1, x)
  for (err in list(tryCatch(with_uuid_seed(1), error = identity), tryCatch(run_seeded(), error = identity))) {
    expect_s3_class(err, "morvi_error")
    expect_identical(conditionMessage(err), "`code` must be given: the code to run with the seeded stream.")
    expect_identical(conditionCall(err)[[1]], quote(with_uuid_seed))
    expect_false(identical(uuid_random_source(), "seeded"))
  }
  expect_error(local_uuid_seed(1, envir = globalenv()), class = "morvi_error",
               regexp = "^`envir` must be the environment of a running function, not the global environment\\.$")
  expect_error(local_uuid_seed(1, envir = new.env()), class = "morvi_error",
               regexp = "^`envir` must be the environment of a running function, not ")
  expect_false(identical(uuid_random_source(), "seeded"))
})
