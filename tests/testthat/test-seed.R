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

test_that("the stream is the ChaCha20 keystream of the seed's key", {
  openssl <- Sys.which("openssl")
  skip_if(!nzchar(openssl), "no openssl command to compute ChaCha20 independently")
  le32 <- function(x) as.raw((x %/% 256^(0:3)) %% 256)
  zeros <- tempfile()
  writeBin(raw(48), zeros)
  for (seed in c(42, -2, 2^53)) {
    # The key: the seed in two's complement, least significant byte first.
    key <- c(le32(seed %% 2^32), le32(floor(seed / 2^32) %% 2^32), raw(24))
    stream <- tempfile()
    status <- system2(openssl, c("enc", "-chacha20", "-K", paste(key, collapse = ""),
                                 "-iv", strrep("0", 32), "-in", zeros, "-out", stream))
    expect_identical(status, 0L)
    d <- readBin(stream, "raw", 48)
    # Version 4 from each 16 bytes: their reverse, with the version and variant.
    expected <- vapply(0:2, function(i) {
      b <- rev(d[i * 16 + 1:16])
      b[7] <- (b[7] & as.raw(0x0f)) | as.raw(0x40)
      b[9] <- (b[9] & as.raw(0x3f)) | as.raw(0x80)
      h <- paste(b, collapse = "")
      paste(substr(h, 1, 8), substr(h, 9, 12), substr(h, 13, 16), substr(h, 17, 20), substr(h, 21, 32), sep = "-")
    }, "")
    expect_identical(with_uuid_seed(seed, uuid_v4(3)), expected)
  }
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
  expect_error(local_uuid_seed(1, envir = globalenv()), class = "morvi_error",
               regexp = "^`envir` must be the environment of a running function, not the global environment\\.$")
  expect_error(local_uuid_seed(1, envir = new.env()), class = "morvi_error",
               regexp = "^`envir` must be the environment of a running function, not ")
  expect_false(identical(uuid_random_source(), "seeded"))
})
